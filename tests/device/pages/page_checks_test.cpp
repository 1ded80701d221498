/*
 * Checks the functions that judge a drive by the bytes of its information pages, by its INQUIRY
 * data or by the drive types of its letters, along with a few helpers for serial numbers, file
 * sizes and hub ports. The helper tests work on plain buffers. The drive tests change members of
 * the PageChecks fixture, and its responder hands their current content to the next command. Many
 * of these tests build on the state left by their previous step, so the order of their statements
 * matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "device/page_checks.h"
#include "device/partition_modes.h"
#include "platform/fs/fs.h"
#include "tests/device/support/device_fixture.h"

namespace {

using Page = std::array<uint8_t, 528>;

// The six signature bytes at 196 mark a page as valid, and the comparison is case-sensitive. The
// remaining bytes are zero, so a test sets just the fields it is about.
Page signedPage() {
    Page p{};
    std::memcpy(p.data() + 196, "TaRnEx", 6);
    return p;
}

// Writes a serial descriptor: length byte 2 + 2n and the characters interleaved.
void putSerial(Page& p, const std::string& serial) {
    p[16] = 1;
    p[96] = static_cast<uint8_t>(2 + 2 * serial.size());
    // The first twelve characters take the even offsets from 98 and the next twelve the odd ones:
    // character 0 goes to 98, character 1 to 100, character 12 to 99 and character 23 to 121. The
    // limit of 24 keeps the field within bytes 98 to 121.
    for (std::size_t i = 0; i < serial.size() && i < 24; ++i) p[98 + (i % 12) * 2 + i / 12] = serial[i];
}

TEST(DecodeSerialText, ReadsTheInterleavedCharacters) {
    Page p{};
    const std::string serial = "ABCDEFGHIJKLMNOPQRSTUVWX";
    putSerial(p, serial);
    ASSERT_EQ(p[96], 50);
    char text[kSerialTextSize];
    DecodeSerialText(p.data(), text, sizeof text);
    EXPECT_EQ(std::string(text), serial);
    EXPECT_EQ(p[99], 'M') << "the 13th character sits in byte 99";
}

TEST(DecodeSerialText, NeverReadsPastTheSerialField) {
    Page p{};
    putSerial(p, "ABCDEFGHIJKLMNOPQRSTUVWX");
    p[96] = 255;                  // would be 126 characters
    // Bytes from 122 on lie behind the serial field, so a '#' in the result would show that the
    // length byte was followed beyond the 24 characters.
    std::memset(p.data() + 122, '#', 100);
    char text[kSerialTextSize];
    DecodeSerialText(p.data(), text, sizeof text);
    EXPECT_EQ(std::string(text), "ABCDEFGHIJKLMNOPQRSTUVWX");
    // A length of 2 covers the descriptor's header alone. Lengths 0 and 1 are smaller than the
    // header, so subtracting it must not wrap round to a huge count.
    for (uint8_t length : {0, 1, 2}) {
        p[96] = length;
        DecodeSerialText(p.data(), text, sizeof text);
        EXPECT_STREQ(text, "");
    }
    p[96] = 50;
    // Four characters and the terminator fill the five bytes; a longer serial number is cut, not
    // written past the buffer.
    char small[5];
    DecodeSerialText(p.data(), small, sizeof small);
    EXPECT_STREQ(small, "ABCD");
}

// The code is compared as two upper-case hexadecimal digits at the start of the serial number:
// 0x90 asks for "90" and 0xB4 for "B4". A serial shorter than two characters fails, while code 7
// accepts "ZZ".
TEST(CheckSerialPrefix, ComparesWithTheCustomerCodeDigits) {
    struct Case {
        const char* serial;
        uint16_t code;
        bool passes;
    };
    const Case cases[] = {
        {"90A1B2", 0x90, true}, {"9A0000", 0x90, false}, {"09", 0x90, false},
        {"9", 0x90, false},     {"B4XY", 0xB4, true},   {"b4XY", 0xB4, false},
        {"ZZ", 7, true},
    };
    for (const Case& c : cases) {
        Page p{};
        putSerial(p, c.serial);
        char text[kSerialTextSize];
        EXPECT_EQ(CheckSerialPrefix(text, p.data(), c.code) == 0, c.passes) << c.serial;
    }
    Page none{};
    putSerial(none, "ZZ");
    none[16] = 0;
    // Byte 16 is 0, which means that the page holds no serial number, so the check passes without
    // needing the text buffer, and null is accepted here.
    EXPECT_EQ(CheckSerialPrefix(nullptr, none.data(), 0x90), 0) << "a page without a serial number";
}

// The size is first rounded up to sectors of 512 bytes and then to the unit, which counts as at
// least 2048. One byte more than 2048 sectors gives 2049 sectors and so 4096; 5000 sectors with a
// unit of 4096 give 8192. An empty file stays at 0.
TEST(FileSizeToSectors, RoundsUpToWholeUnitsOfAtLeast2048Sectors) {
    // The process number keeps test processes that run side by side from sharing the file.
    const std::string path = plat::fs::tempFolder() + "/sectors-" + std::to_string(::getpid());
    struct Case {
        std::size_t bytes;
        uint32_t unit;
        uint32_t sectors;
    };
    const Case cases[] = {{1, 4, 2048}, {0, 4096, 0}, {2048 * 512, 2048, 2048}, {2048 * 512 + 1, 2048, 4096},
                          {5000 * 512, 4096, 8192}};
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << std::string(c.bytes, 'x');
        // The starting value 7 occurs in no expected result, so the empty file's 0 proves that the
        // output was written.
        uint32_t sectors = 7;
        EXPECT_EQ(FileSizeToSectors(path.c_str(), c.unit, &sectors), 0);
        EXPECT_EQ(sectors, c.sectors) << c.bytes << " bytes, unit " << c.unit;
    }
    uint32_t sectors = 0;
    EXPECT_EQ(FileSizeToSectors(path.c_str(), 0, &sectors), 1);
    EXPECT_EQ(FileSizeToSectors(nullptr, 4, &sectors), 1);
    EXPECT_EQ(FileSizeToSectors(path.c_str(), 4, nullptr), 1);
    std::remove(path.c_str());
    EXPECT_EQ(FileSizeToSectors(path.c_str(), 4, &sectors), 255);
}

// The result is the base plus four times the index of the entry: port 7 takes entry 0 and gives
// 100, port 3 takes entry 1 and gives 104, and a known port finds its old entry again. The value
// 999 stands for a free entry. In a full table the result is that of the last entry, 15 x 4 = 60.
TEST(AssignHubPortSlot, EntersPortsAtTheFirstFreeEntry) {
    int ports[16];
    std::fill(std::begin(ports), std::end(ports), 999);
    EXPECT_EQ(AssignHubPortSlot(ports, 100, 7), 100);
    EXPECT_EQ(AssignHubPortSlot(ports, 100, 3), 104);
    EXPECT_EQ(AssignHubPortSlot(ports, 100, 7), 100);
    EXPECT_EQ(ports[1], 3);
    std::fill(std::begin(ports), std::end(ports), 1);
    EXPECT_EQ(AssignHubPortSlot(ports, 0, 9), 60) << "a full table: every entry looked at";
}

// A drive that answers INQUIRY, the information block and the "INFO" page.
class PageChecks : public DeviceFixture {
protected:
    PageChecks() {
        // The lambda reads the members through this, so a test can change a page or clear readable
        // between two calls without installing a new responder. Commands other than INQUIRY and
        // the page read succeed with no data.
        drive().responder = [this](const plat::storage::Command& c) -> fake::Answer {
            if (c.cdb[0] == 0x12) return fake::Answer::good({inquiry.begin(), inquiry.end()});
            if (c.cdb[0] != 0x06 || c.cdb[1] != 0x05) return fake::Answer::good();
            if (!readable) return fake::Answer::scsi(2);
            const Page& p = c.cdb[2] == 'I' ? info : block;
            return fake::Answer::good({p.begin(), p.end()});
        };
    }
    Page info = signedPage();
    Page block = signedPage();
    std::array<uint8_t, 44> inquiry{};
    bool readable = true;
};

TEST_F(PageChecks, InfoBlockMode) {
    struct Case {
        const char* what;
        void (*set)(Page&);
        int result;
    };
    const Case cases[] = {
        {"mode 3", [](Page& p) { p[172] = 3; }, 0},
        {"mode FF", [](Page& p) { p[172] = 0xFF; }, 0},
        {"mode 4", [](Page& p) { p[172] = 4; }, 16},
        {"no page", [](Page& p) { p.fill(0); std::memcpy(p.data(), "NO INFO", 7); }, 0},
        {"no signature", [](Page& p) { p[196] = 't'; p[172] = 3; }, 2},
    };
    for (const Case& c : cases) {
        info = signedPage();
        c.set(info);
        EXPECT_EQ(CheckInfoBlockMode(kLetter, 0), c.result) << c.what;
    }
    readable = false;
    EXPECT_EQ(CheckInfoBlockMode(kLetter, 0), 1);
}

// The second argument chooses the comparison of the first byte: with 1 it must be equal, with 0
// the high nibble is enough, so 0x35 matches 0x37 but 0x47 does not. A difference gives 17 in the
// first byte and 18 in the second.
TEST_F(PageChecks, FlashTypeBytes) {
    block[154] = 0x37;
    block[155] = 0x02;
    EXPECT_EQ(CheckFlashTypeBytes(0, 1, kLetter, 0x37, 0x02), 0);
    EXPECT_EQ(CheckFlashTypeBytes(0, 1, kLetter, 0x35, 0x02), 17);
    EXPECT_EQ(CheckFlashTypeBytes(0, 0, kLetter, 0x35, 0x02), 0) << "the high nibble agrees";
    EXPECT_EQ(CheckFlashTypeBytes(0, 0, kLetter, 0x47, 0x02), 17);
    EXPECT_EQ(CheckFlashTypeBytes(0, 1, kLetter, 0x37, 0x03), 18);
    block[197] = 0;
    EXPECT_EQ(CheckFlashTypeBytes(0, 1, kLetter, 0x37, 0x02), 2);
    // The signature is still broken at this point, so the result 1 shows that a failed read is
    // reported ahead of a bad signature.
    readable = false;
    EXPECT_EQ(CheckFlashTypeBytes(0, 1, kLetter, 0x37, 0x02), 1);
}

// The values come from the information block, not from the "INFO" page. Code 2 is translated to
// 0x0A before the comparison, and code 7 has no translation, which gives 3 instead of the mismatch
// code 17.
TEST_F(PageChecks, InfoPageMapsTheFlashCountCode) {
    block[155] = 0x02;
    EXPECT_EQ(CheckInfoPage(0, kLetter, 0x0A), 0);
    EXPECT_EQ(CheckInfoPage(0, kLetter, 0x0B), 17);
    block[155] = 0x07;
    EXPECT_EQ(CheckInfoPage(0, kLetter, 0x0A), 3);
    block[196] = 0;
    EXPECT_EQ(CheckInfoPage(0, kLetter, 0x0A), 2);
}

TEST_F(PageChecks, BurnerFirmwareByInquiryProduct) {
    struct Case {
        const char* product;
        int result;
    };
    for (const Case c : {Case{"K461 PRAM       ", 0}, Case{"K461 FW BURNER  ", 0}, Case{"USB DISK 2.0    ", 2},
                         Case{"K461 PRA        ", 2}}) {
        // Exactly 16 bytes are copied into the product field of the INQUIRY data, so the literals
        // are padded with blanks to that length.
        std::memcpy(inquiry.data() + 16, c.product, 16);
        EXPECT_EQ(IsBurnerFirmware(0, kLetter), c.result) << c.product;
    }
    drive().responder = [](const plat::storage::Command&) { return fake::Answer::scsi(2); };
    EXPECT_EQ(IsBurnerFirmware(0, kLetter), 1);
}

TEST_F(PageChecks, SampleDeviceByInfoPageMarks) {
    info[146] = 0x12;
    info[147] = 'V';
    EXPECT_EQ(IsSampleDevice(0, kLetter), 0);
    info[147] = 'W';
    EXPECT_EQ(IsSampleDevice(0, kLetter), 255);
    info[196] = 0;
    EXPECT_EQ(IsSampleDevice(0, kLetter), 2);
    readable = false;
    EXPECT_EQ(IsSampleDevice(0, kLetter), 1);
}

// A mismatch is reported as 3 for LUN 0 and as 19, sixteen more, for LUN 1. The letters keep their
// settings from one step to the next, so each step changes just what it needs.
TEST_F(PageChecks, LunDriveTypesAgainstTheModeDescriptor) {
    auto setLetter = [this](char letter, uint32_t driveType, uint32_t media) {
        fake::Drive& d = backend().letter(letter);
        d.identity.letter = letter;
        d.identity.driveType = driveType;
        d.identity.mediaType = media;
    };
    TModeDescriptor cdAndDisk{}, diskAndFloppy{};
    ASSERT_EQ(GetModeDescriptor(0x15, &cdAndDisk), 0);
    ASSERT_EQ(GetModeDescriptor(0x04, &diskAndFloppy), 0);
    const uint8_t letters[2] = {'E', 'F'};

    setLetter('E', plat::storage::kDriveCdRom, plat::storage::kMediaRemovable);
    setLetter('F', plat::storage::kDriveRemovable, plat::storage::kMediaRemovable);
    EXPECT_EQ(CheckLunDriveTypes(2, letters, cdAndDisk.LunTypes), 0);

    setLetter('E', plat::storage::kDriveRemovable, plat::storage::kMediaRemovable);
    EXPECT_EQ(CheckLunDriveTypes(2, letters, cdAndDisk.LunTypes), 3) << "LUN 0 differs";

    setLetter('F', plat::storage::kDriveRemovable, 5 /* a floppy format */);
    EXPECT_EQ(CheckLunDriveTypes(2, letters, diskAndFloppy.LunTypes), 0);
    EXPECT_EQ(CheckLunDriveTypes(2, letters, cdAndDisk.LunTypes), 3);

    setLetter('E', plat::storage::kDriveCdRom, plat::storage::kMediaRemovable);
    EXPECT_EQ(CheckLunDriveTypes(2, letters, cdAndDisk.LunTypes), 19) << "LUN 1 differs";

    setLetter('F', plat::storage::kDriveRemovable, plat::storage::kMediaFixed);
    EXPECT_EQ(CheckLunDriveTypes(2, letters, cdAndDisk.LunTypes), 3) << "media neither floppy nor removable";

    const uint8_t missing[1] = {'Q'};
    EXPECT_EQ(CheckLunDriveTypes(1, missing, cdAndDisk.LunTypes), 2);
    EXPECT_EQ(CheckLunDriveTypes(0, letters, cdAndDisk.LunTypes), 1);
    EXPECT_EQ(CheckLunDriveTypes(2, nullptr, cdAndDisk.LunTypes), 1);
}

}  // namespace
