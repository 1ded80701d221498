/*
 * Checks how a set of indexed customer texts becomes bytes at fixed offsets of a 528-byte page,
 * and how such bytes are compared with the texts afterwards. Filling and checking share one page
 * layout, so the offsets in both fixtures have to agree: ids at 8 and 10, descriptors at 44 and
 * 70, inquiry texts at 156, 176 and 184. The tables of refusals start from a valid set and change
 * one text or argument, so that a result code points at a single cause. Two small text helpers are
 * tested at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/globals.h"
#include "engine/sequencer/customer_info.h"

namespace {

using S = TCustomerInfoStrings;
constexpr uint16_t kMainController = 0x6104;

// The page holds its ids low byte first: bytes 0x34, 0x12 read as 0x1234.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Indexes that are not listed keep their default-constructed text, which the tests use as the
// empty text. If an index is listed twice, the later pair wins.
TCustomerInfoStrings strings(std::initializer_list<std::pair<int, const char*>> texts) {
    TCustomerInfoStrings s;
    for (auto [i, t] : texts) s[i] = t;
    return s;
}

// The vendor text is compared by value, not by spelling: 16016 is 0x3E90 in decimal, and a match
// is rewritten in the hexadecimal form. On success the HID product id is the USB one plus 0x100,
// as in 0x2004 and 0x2104. A foreign vendor id is a success that changes nothing. The failures, 2
// for a bad vendor id, 3 for a mode without ids and 16 for another controller, also leave the
// three texts as they were.
TEST(GetDefaultVidPid, TheCustomersIdsByPartitionMode) {
    struct Case {
        const char* vid;
        uint16_t controller;
        uint8_t mode;
        int result;
        const char* newVid;
        const char* newPid;
        const char* newHidPid;
    } cases[] = {
        {"0x3E90", kMainController, 8, 0, "0x3E90", "0x2004", "0x2104"},
        {"0x4E58", kMainController, 26, 0, "0x3E90", "0x2004", "0x2104"},  // the maker's id
        {"16016", kMainController, 3, 0, "0x3E90", "0x2001", "0x2101"},    // decimal
        {"0x3E90", kMainController, 15, 0, "0x3E90", "0x2001", "0x2101"},
        {"0x3E90", kMainController, 10, 0, "0x3E90", "0x2002", "0x2102"},
        {"0x3E90", kMainController, 12, 0, "0x3E90", "0x2003", "0x2103"},
        {"0x3E90", kMainController, 14, 0, "0x3E90", "0x2005", "0x2105"},
        {"0x3E90", kMainController, 21, 0, "0x3E90", "0x2006", "0x2106"},
        {"0x3E90", kMainController, 25, 0, "0x3E90", "0x2007", "0x2107"},
        {"0x1234", kMainController, 8, 0, "0x1234", "0x0001", "0x0002"},  // another vendor: untouched
        {"0x3E90", kMainController, 5, 3, "0x3E90", "0x0001", "0x0002"},
        {"0x3E90", 0x0306, 8, 16, "0x3E90", "0x0001", "0x0002"},
        {"VID", kMainController, 8, 2, "VID", "0x0001", "0x0002"},
        {"0x10000", kMainController, 8, 2, "0x10000", "0x0001", "0x0002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vid) + " mode " + std::to_string(c.mode));
        // The product ids start as 0x0001 and 0x0002, values outside the default sets, so an
        // untouched text can be told from a replaced one.
        auto s = strings({{S::UsbVid, c.vid}, {S::UsbPid, "0x0001"}, {S::HidPid, "0x0002"}});
        EXPECT_EQ(GetDefaultVidPid(c.controller, c.mode, &s), c.result);
        EXPECT_EQ(s[S::UsbVid], c.newVid);
        EXPECT_EQ(s[S::UsbPid], c.newPid);
        EXPECT_EQ(s[S::HidPid], c.newHidPid);
    }
    EXPECT_EQ(GetDefaultVidPid(kMainController, 8, nullptr), 1);
}

class FillPage : public ::testing::Test {
protected:
    // The page is filled with 0xEE first, so a byte that still reads 0xEE afterwards was not
    // written by the call.
    int fill(const TCustomerInfoStrings& s, uint8_t mode = 3, uint8_t form = 1) {
        std::memset(page, 0xEE, sizeof page);
        return FillCustomerInfo(form, kMainController, mode, page, &s);
    }
    // Takes an explicit length, so zero bytes inside the range become part of the string and the
    // padding is compared too.
    std::string at(size_t offset, size_t length) const { return std::string(reinterpret_cast<const char*>(page + offset), length); }

    // The second vendor id and the HID product id stay empty here; form 1 succeeds without them,
    // while the form 2 refusals have to supply them.
    TCustomerInfoStrings base = strings({{S::UsbVid, "0x1234"}, {S::UsbPid, "0x5678"}, {S::Manufacturer, "ABC"},
                                         {S::Product, "Stick"}, {S::ManufacturerAgain, "Acme"},
                                         {S::ProductAgain, "Flash"}, {S::InquiryVersion, "1.0"}});
    uint8_t page[528];
};

TEST_F(FillPage, WritesIdsStringsAndInquiryTexts) {
    ASSERT_EQ(fill(base), 0);
    EXPECT_EQ(le16(page + 8), 0x1234);
    EXPECT_EQ(le16(page + 10), 0x5678);
    // A descriptor's length byte counts two header bytes and two bytes per character: 2 + 2 x 3 =
    // 8 for "ABC", and 2 + 2 x 5 = 12 for "Stick" below.
    EXPECT_EQ(page[44], 8);
    // Descriptor texts are padded with zeros to 24 bytes, whereas the inquiry texts further down
    // are padded with blanks.
    EXPECT_EQ(at(46, 24), std::string("ABC") + std::string(21, '\0'));
    EXPECT_EQ(page[70], 12);
    EXPECT_EQ(at(72, 24), std::string("Stick") + std::string(19, '\0'));
    EXPECT_EQ(at(176, 8), "Acme    ");
    EXPECT_EQ(at(156, 16), "Flash           ");
    EXPECT_EQ(at(184, 4), "1.0 ");
    EXPECT_EQ(page[204], 0xEE);  // form 1 leaves the second vendor and HID ids alone
}

TEST_F(FillPage, EmptyTextsGetTheirStandIns) {
    auto s = strings({{S::UsbVid, "0x1234"}, {S::UsbPid, "0x5678"}});
    ASSERT_EQ(fill(s), 0);
    // An empty manufacturer becomes eight blanks, hence 2 + 2 x 8 = 18. An empty product stays
    // empty, and its length byte of 2 covers the header alone.
    EXPECT_EQ(page[44], 18);
    EXPECT_EQ(at(46, 8), "        ");
    EXPECT_EQ(page[70], 2);
    EXPECT_EQ(at(176, 8), "        ");
    EXPECT_EQ(at(156, 16), std::string(16, ' '));
    EXPECT_EQ(at(184, 4), "VOLK");
    // The same empty texts that mode 3 accepts are refused with 7 in these two modes.
    for (uint8_t mode : {21, 25}) EXPECT_EQ(fill(s, mode), 7) << int(mode);
}

TEST_F(FillPage, TheCustomersVendorIdGetsTheProductIdsOfTheMode) {
    auto s = base;
    s[S::UsbVid] = "0x3E90";
    ASSERT_EQ(fill(s, 8), 0);
    EXPECT_EQ(le16(page + 8), 0x3E90);
    EXPECT_EQ(le16(page + 10), 0x2004);
    // Form 2 adds the second pair of ids at 204 and 206. The base set has no text for either, so
    // both values come from the vendor's defaults for mode 8.
    ASSERT_EQ(fill(s, 8, 2), 0);
    EXPECT_EQ(le16(page + 204), 0x3E90);
    EXPECT_EQ(le16(page + 206), 0x2104);
}

TEST_F(FillPage, Refusals) {
    struct Case {
        const char* what;
        int index;
        const char* text;
        uint8_t form;
        int result;
    } cases[] = {
        {"form 3", S::UsbVid, "0x1234", 3, 1},
        {"a vendor id that is no number", S::UsbVid, "ID", 1, 2},
        {"a product id above 16 bits", S::UsbPid, "0x10000", 1, 4},
        {"a product id that is no number", S::UsbPid, "NA", 1, 4},
        {"form 2: a second vendor id that is no number", S::SecondVid, "x", 2, 5},
        {"form 2: a HID product id above 16 bits", S::HidPid, "70000", 2, 6},
    };
    for (const auto& c : cases) {
        auto s = base;
        // Both form 2 ids are made valid before the case's own text is put in, so only that text
        // can cause the refusal. The line order matters: the case may overwrite one of these two.
        s[S::SecondVid] = "0x1111";
        s[S::HidPid] = "0x2222";
        s[c.index] = c.text;
        EXPECT_EQ(fill(s, 3, c.form), c.result) << c.what;
    }
    EXPECT_EQ(FillCustomerInfo(1, kMainController, 3, nullptr, &base), 1);
    EXPECT_EQ(FillCustomerInfo(1, kMainController, 3, page, nullptr), 1);
}

// The page receives the default product id 0x2004 although the caller's texts still say 0x4E58 and
// 0x5678 afterwards: the replacement of ids must not reach the set that was passed in.
TEST_F(FillPage, TheProcessWideTextsAreOnlyRead) {
    ParameterData.CustomerInfo = base;
    ParameterData.CustomerInfo[S::UsbVid] = "0x4E58";
    ASSERT_EQ(FillCustomerInfo(1, kMainController, 8, page, &ParameterData.CustomerInfo), 0);
    EXPECT_EQ(le16(page + 10), 0x2004);
    EXPECT_EQ(ParameterData.CustomerInfo[S::UsbVid], "0x4E58");
    EXPECT_EQ(ParameterData.CustomerInfo[S::UsbPid], "0x5678");
    // The texts live in a global that other tests read as well, so they are put back to their
    // initial state.
    ParameterData.Reset();
}

// A drive as production wrote it, and the QC texts that describe it.
class CheckDrive : public ::testing::Test {
protected:
    // Builds by hand the bytes that the texts in expected describe, without calling the fill
    // function, so the check is tested independently of it. The ids are stored low byte first.
    void SetUp() override {
        std::memset(block, 0, sizeof block);
        std::memset(page, 0, sizeof page);
        block[8] = 0x34, block[9] = 0x12, block[10] = 0x78, block[11] = 0x56;
        block[44] = 8;
        std::memcpy(block + 46, "ABC", 3);
        block[70] = 12;
        std::memcpy(block + 72, "Stick", 5);
        std::memcpy(block + 156, "Flash           ", 16);
        std::memcpy(block + 176, "Acme    ", 8);
        std::memcpy(block + 184, "1.0 ", 4);
        // Firmware version, then date: "1.2.3A" is stored as 1, 2 and 0x3A, so its last part is
        // read as hexadecimal, while the year 26, month 3 and day 7 are plain decimal numbers.
        const uint8_t release[] = {1, 2, 0x3A, 26, 3, 7};
        std::memcpy(block + 148, release, sizeof release);
        // Any value but 0xFF would not be right to assume here; 3 is one that lets the check go on
        // to the fields, whereas 0xFF ends it with 3052.
        page[172] = 3;
    }
    // Clears err before the call, so a code seen afterwards was set by this check and not by an
    // earlier one in the same test.
    int check(const TCustomerInfoStrings& s, uint8_t qc = 1) {
        err = 0;
        return CheckCustomerInfo(1, kMainController, 3, qc, block, page, &s, &err);
    }

    TCustomerInfoStrings expected = strings({{S::UsbVid, "0x1234"}, {S::UsbPid, "0x5678"}, {S::Manufacturer, "ABC"},
                                             {S::Product, "Stick"}, {S::ManufacturerAgain, "Acme"},
                                             {S::ProductAgain, "Flash"}, {S::InquiryVersion, "1.0"},
                                             {S::FirmwareVersion, "1.2.3A"}, {S::Year, "26"}, {S::Month, "3"},
                                             {S::Day, "7"}});
    uint8_t block[528];
    uint8_t page[528];
    uint16_t err = 0;
};

TEST_F(CheckDrive, AMatchingDrivePasses) { EXPECT_EQ(check(expected), 0) << err; }

// The return value is 1 for each mismatch, so only err tells the fields apart. The firmware
// version has two codes: a different second part gives 3062, a different or absent third part
// 3063. Text that is no number and a day out of range count as a mismatch of their field, but a
// vendor id that is no number fails earlier, with 3185.
TEST_F(CheckDrive, EachFieldThatDiffersHasItsCode) {
    struct Case {
        int index;
        const char* text;
        uint16_t errCode;
    } cases[] = {
        {S::UsbVid, "0x1235", 3053},        {S::UsbVid, "vid", 3185},  // no default ids for a vendor id that is no number
        {S::UsbPid, "0x5679", 3054},        {S::Manufacturer, "ABD", 3060},
        {S::Manufacturer, "AB", 3060},      // the drive holds one more character
        {S::Product, "Stock", 3061},        {S::ManufacturerAgain, "Acne", 3057},
        {S::ProductAgain, "Flush", 3058},   {S::InquiryVersion, "1.1", 3059},
        {S::FirmwareVersion, "1.3.3A", 3062}, {S::FirmwareVersion, "1.2.3B", 3063},
        {S::FirmwareVersion, "1.2", 3063},  {S::Year, "25", 3064},
        {S::Year, "year", 3064},            {S::Month, "4", 3065},
        {S::Day, "8", 3066},                {S::Day, "32", 3066},
    };
    for (const auto& c : cases) {
        auto s = expected;
        s[c.index] = c.text;
        EXPECT_EQ(check(s), 1) << c.index << " " << c.text;
        EXPECT_EQ(err, c.errCode) << c.index << " " << c.text;
    }
}

TEST_F(CheckDrive, NaNcmpAnd255CompareOnlyTheIds) {
    auto s = strings({{S::UsbVid, "0x1234"}, {S::UsbPid, "0x5678"}, {S::Manufacturer, "NA"}, {S::Product, "NA"},
                      {S::ManufacturerAgain, "NA"}, {S::ProductAgain, "NA"}, {S::InquiryVersion, "NA"},
                      {S::FirmwareVersion, "NCMP"}, {S::Year, "255"}, {S::Month, "255"}, {S::Day, "255"}});
    // Overwrites bytes 12 to 211, which covers the descriptors, release bytes and inquiry texts,
    // and leaves the ids at 8 to 11 intact.
    std::memset(block + 12, 0x5A, 200);  // everything but the ids differs
    EXPECT_EQ(check(s), 0) << err;
    block[9] = 0x13;
    EXPECT_EQ(check(s), 1);
    EXPECT_EQ(err, 3053);
    // The ids can be skipped as well, by "0" for the vendor and "NA" for the product: the drive
    // still holds the altered vendor id 0x1334, and the check passes.
    s[S::UsbVid] = "0";
    s[S::UsbPid] = "NA";
    EXPECT_EQ(check(s), 0) << err;
}

TEST_F(CheckDrive, WhatEndsTheCheckBeforeTheFields) {
    EXPECT_EQ(check(expected, 0), 0);  // production runs compare nothing
    page[172] = 0xFF;
    EXPECT_EQ(check(expected), 1);
    EXPECT_EQ(err, 3052);
    page[172] = 3;
    auto s = expected;
    s[S::UsbVid] = "0x3E90";
    // Called directly because the helper is fixed to mode 3. Vendor 0x3E90 has no default product
    // ids in mode 5, so the check stops before it compares any field.
    EXPECT_EQ(CheckCustomerInfo(1, kMainController, 5, 1, block, page, &s, &err), 1);
    EXPECT_EQ(err, 3185);
    // 2 + 2 x 9 = 20, one character more than the eight of the inquiry vendor field at 176.
    block[44] = 20;  // a manufacturer descriptor of nine characters
    EXPECT_EQ(check(expected), 1);
    EXPECT_EQ(err, 3060);
    EXPECT_EQ(CheckCustomerInfo(1, kMainController, 3, 1, nullptr, page, &expected, &err), 1);
    EXPECT_EQ(err, 3003);
    EXPECT_EQ(CheckCustomerInfo(1, kMainController, 3, 1, block, page, &expected, nullptr), 1);
}

// Each buffer has length + 1 elements, because the terminating zero is written at index length. In
// the last case that replaces the 'E', and a text that is already full gets no padding.
TEST(PadWithChar, FillsFromTheFirstZeroAndEndsTheText) {
    struct Case {
        std::vector<char> buffer;
        size_t length;
        std::string result;
    } cases[] = {
        {{'A', 'B', 0, 0, 0}, 4, "AB  "},
        {{0, 0, 0, 0}, 3, "   "},
        {{'A', 'B', 'C', 'D', 'E'}, 4, "ABCD"},
    };
    for (auto& c : cases) {
        PadWithChar(c.buffer.data(), c.length, ' ');
        EXPECT_EQ(std::string(c.buffer.data()), c.result);
    }
}

// An id without a text appends nothing at all, not even the line break, so the string stays the
// same after the second call.
TEST(AppendResourceLine, AddsTheTextWithALineBreakWhenThereIsOne) {
    std::string text = "x";
    AppendResourceLine(3008, text);
    EXPECT_EQ(text, "xSystem time\r\n");
    AppendResourceLine(234, text);  // no text
    EXPECT_EQ(text, "xSystem time\r\n");
}

}  // namespace
