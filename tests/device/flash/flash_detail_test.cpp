/*
 * Checks how getFlashDetails builds a flash description from a drive's answers, and the small
 * decoders beside it. FlashFixture routes the commands to a FlashDrive whose pages and failure
 * counters a test changes before the call. Starting from a valid drive, one test compares each
 * field with the byte it comes from, and others spoil single answers to see the result code and
 * the retries. The remaining tests call AdjustChipEnables, FlashIdToSizeMB and DecodeFlashParam
 * directly, without a drive.
 */
#include <gtest/gtest.h>

#include "device/flash_detail.h"
#include "tests/device/flash/flash_drive.h"

namespace {

using FlashDetails = FlashFixture;

TEST_F(FlashDetails, FillsTheDescriptionFromTheFourAnswers) {
    flash.rd[35] = 3;
    TFlashDetail d;
    ASSERT_EQ(getFlashDetails(kLetter, &d), 0);
    EXPECT_EQ(d.Maker, 0xEC);
    // The first byte of the flash ID answer becomes Maker, and the eight after it become FlashId.
    const uint8_t id[8] = {0xD3, 0x55, 0x25, 0x58, 0x9A, 0x10, 0x20, 0x30};
    EXPECT_EQ(std::memcmp(d.FlashId, id, 8), 0);
    EXPECT_EQ(d.ControllerCode, 0x61);
    EXPECT_EQ(d.ChipEnables, 2);
    EXPECT_EQ(d.RdByte35, 3);
    // The low four bits of info byte 396 are 2, a type that leaves the count of 2 undivided.
    EXPECT_EQ(d.AdjustedChipEnables, 2);
    EXPECT_EQ(d.RdByte1, 2);
    EXPECT_EQ(uint32_t{d.RdWord2}, 0x80u);
    // The unit is read low byte first from rd bytes 4 and 5: 0x00 and 0x01 give 0x0100 = 256.
    // Bytes 2 and 3 are read the same way and give 0x80.
    EXPECT_EQ(uint32_t{d.UnitSectors}, 256u);
    EXPECT_EQ(uint32_t{d.ChipSizeMB}, 512u);
}

TEST_F(FlashDetails, AFlashIdThatKeepsFailingGives2AfterFifteenTriesPaced25ms) {
    flash.flashIdFailures = 1000;
    TFlashDetail d;
    EXPECT_EQ(getFlashDetails(kLetter, &d), 2);
    // Each of the 15 tries is one wrapper call, which itself makes 6 attempts 100 ms apart.
    EXPECT_EQ(flash.flashIdCommands, 15 * 6);
    // The 14 pauses between 15 tries take 350 ms, and the 5 pauses inside each try add 7500 ms,
    // 7850 ms in all.
    EXPECT_EQ(slept(), 14u * 25 + 15u * 5 * 100);
}

TEST_F(FlashDetails, AFlashIdThatRecoversIsTakenOnALaterTry) {
    // The first call uses up 6 failures. The second meets the last 2 and succeeds on its third
    // attempt.
    flash.flashIdFailures = 8;  // the first wrapper call fails, the second recovers
    TFlashDetail d;
    EXPECT_EQ(getFlashDetails(kLetter, &d), 0);
    EXPECT_EQ(d.Maker, 0xEC);
}

TEST_F(FlashDetails, EachFailingCheckGivesItsOwnResult) {
    struct Case {
        const char* what;
        void (*spoil)(FlashDrive&);
        int result;
    };
    // Rows that spoil several answers pin the order of the checks. A wrong rd byte 0 gives 18
    // although byte 18 and the chip enables are bad too, and a missing chip enable gives 4
    // although the information block is unreadable.
    const Case cases[] = {
        {"status", [](FlashDrive& f) { f.statusFailures = 1000; }, 3},
        {"rd unreadable", [](FlashDrive& f) { f.rdReadable = false; }, 17},
        {"rd byte 0", [](FlashDrive& f) { f.rd[0] = 0xA4; f.rd[18] = 0; f.status[7] = 0; }, 18},
        {"rd byte 18", [](FlashDrive& f) { f.rd[18] = 3; }, 19},
        {"rd byte 1", [](FlashDrive& f) { f.rd[1] = 0; }, 20},
        {"rd bytes 2-3", [](FlashDrive& f) { f.rd[2] = 0; }, 20},
        {"rd unit", [](FlashDrive& f) { f.rd[5] = 0; }, 20},
        {"rd chips past the page's dies", [](FlashDrive& f) { f.rd[1] = 17; }, 20},
        {"rd dies past the page's dies", [](FlashDrive& f) { f.rd[35] = 200; }, 20},
        {"no chip enable", [](FlashDrive& f) { f.status[7] = 0; f.infoReadable = false; }, 4},
        {"chip enables past the rd page's dies", [](FlashDrive& f) { f.status[7] = 17; }, 4},
        {"info unreadable", [](FlashDrive& f) { f.infoReadable = false; }, 21},
        {"unknown chip size", [](FlashDrive& f) { f.info[172] = 0x5A; }, 23},
    };
    for (const Case& c : cases) {
        // Assigning a fresh drive removes the damage of the previous case. The responder reads the
        // fixture's member at each command, so it sees the new one.
        flash = FlashDrive();
        c.spoil(flash);
        TFlashDetail d;
        EXPECT_EQ(getFlashDetails(kLetter, &d), c.result) << c.what;
    }
    EXPECT_EQ(getFlashDetails(kLetter, nullptr), 1);
}

// Sixteen is the highest accepted count; the cases above refuse 17 for the chip enables and for rd
// byte 1.
TEST_F(FlashDetails, SixteenChipEnablesChipsAndDiesAreAccepted) {
    flash.status[7] = 16;
    flash.rd[1] = 16;
    flash.rd[35] = 16;
    TFlashDetail d;
    EXPECT_EQ(getFlashDetails(kLetter, &d), 0);
    EXPECT_EQ(d.ChipEnables, 16);
}

TEST(AdjustChipEnables, DividesByFlashType) {
    struct Case {
        uint8_t count, nibble, adjusted;
    };
    // Types 4 and 8 divide by four, types 1, 3, 5 and 13 by two, and the others listed keep the
    // count. Only the low four bits select the type: 0x35 counts as 5, so 6 becomes 3.
    const Case cases[] = {
        {8, 4, 2}, {8, 8, 2}, {8, 6, 8}, {8, 3, 4}, {8, 2, 8}, {8, 9, 8}, {8, 12, 8},
        {8, 1, 4}, {8, 13, 4}, {8, 0, 8}, {8, 14, 8}, {8, 15, 8}, {6, 0x35, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustChipEnables(c.count, c.nibble), c.adjusted) << int(c.count) << " " << int(c.nibble);
}

// Whole division would give 2 / 4 = 0, but a count that exists is raised to at least 1. A count of
// 0 stays 0.
TEST(AdjustChipEnables, NeverGivesZeroForChipEnablesThatExist) {
    EXPECT_EQ(AdjustChipEnables(2, 4), 1);
    EXPECT_EQ(AdjustChipEnables(3, 8), 1);
    EXPECT_EQ(AdjustChipEnables(1, 1), 1);
    EXPECT_EQ(AdjustChipEnables(0, 4), 0);
}

// Several ID bytes share a size, and an unknown one gives 0, which getFlashDetails turns into
// result 23.
TEST(FlashIdToSizeMB, Table) {
    const std::pair<uint8_t, uint32_t> cases[] = {
        {0x6B, 4},   {0xE5, 4},    {0xE6, 8},    {0x73, 16},   {0x75, 32},   {0x9E, 64},
        {0x01, 128}, {0xF1, 128},  {0xDA, 256},  {0xDC, 512},  {0xB3, 1024}, {0x48, 2048},
        {0xD5, 2048}, {0xD7, 4096}, {0x88, 8192}, {0xDE, 8192}, {0x5A, 0},    {0x00, 0},
    };
    for (auto [id, mb] : cases) EXPECT_EQ(FlashIdToSizeMB(id), mb) << std::hex << int(id);
}

TEST(DecodeFlashParam, TypeAndLevelByFirmwareVersion) {
    uint8_t info[528] = {};
    info[450] = 0xCA;
    info[451] = 0xFE;
    info[452] = 1;
    struct Case {
        uint8_t minor, flash, type, level;
    };
    // The low four bits of byte 396 are the type and the high four the level, so 0x37 is type 7,
    // level 3. A type counts from a certain minor version on: type 10 is reported at 22 but is 0
    // at 21, while the level is still given.
    const Case cases[] = {
        {20, 0x37, 7, 3}, {15, 0x37, 0, 3}, {13, 0x25, 5, 2}, {12, 0x25, 0, 0},
        {17, 0x47, 0, 4}, {22, 0x1A, 10, 1}, {21, 0x1A, 0, 1}, {22, 0x1E, 0, 1},
    };
    for (const Case& c : cases) {
        info[453] = c.minor;
        info[396] = c.flash;
        // 0xEE is not an expected value, so a zero found afterwards was really written by the
        // call.
        uint8_t type = 0xEE, level = 0xEE;
        EXPECT_EQ(DecodeFlashParam(info, &type, &level), 0);
        EXPECT_EQ(type, c.type) << int(c.minor) << " " << int(c.flash);
        EXPECT_EQ(level, c.level) << int(c.minor) << " " << int(c.flash);
    }
    // With another major version the call still succeeds but reports type and level as 0. A wrong
    // mark in byte 450 gives 2 instead.
    info[452] = 2;
    uint8_t type = 0xEE, level = 0xEE;
    EXPECT_EQ(DecodeFlashParam(info, &type, &level), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(level, 0);
    info[450] = 0xCB;
    EXPECT_EQ(DecodeFlashParam(info, &type, &level), 2);
    EXPECT_EQ(DecodeFlashParam(nullptr, &type, &level), 1);
}

}  // namespace
