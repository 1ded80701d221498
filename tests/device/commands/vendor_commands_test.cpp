/*
 * Pins down the bytes, return codes and pauses of the vendor-specific commands. Answers are queued
 * in drive().script, and the drive records each command it gets, with its CDB and outgoing data,
 * for the checks afterwards. A command that finds the script empty succeeds, which is why several
 * tests queue only the answers that matter. Tests that loop over cases clear the recorded commands
 * first, because the drive lives through the whole test.
 */
#include "device/vendor_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/info_pages.h"
#include "device/preformat_command.h"
#include "device/protocol.h"
#include "tests/device/support/device_fixture.h"

using ::testing::ElementsAreArray;

namespace {

class VendorCommandsTest : public DeviceFixture {};

// The 0x5C filler is nonzero so that a byte cleared or changed by the code under test stands out.
// Bytes 196 to 201 carry the signature that permits a write.
std::vector<uint8_t> infoPage(bool signature) {
    std::vector<uint8_t> page(528, 0x5C);
    if (signature) std::memcpy(&page[196], "TaRnEx", 6);
    return page;
}

std::vector<uint8_t> noInfoPage() {
    std::vector<uint8_t> page(528, 0);
    std::memcpy(page.data(), "NO INFO", 7);
    return page;
}

struct ModeByteCase {
    const char* what;
    std::vector<fake::Answer> answers;
    uint8_t value;
    int expected;
    size_t commands;   // the read, and the write when one is sent
};

// The result names the point where the call stopped: 1 for a failed read, 2 for no page, 3 for a
// missing signature, 4 for a failed write. Value 0xFF on a drive without a page counts as success,
// with nothing written. The command count proves that the refusals send the read alone.
TEST_F(VendorCommandsTest, SetInfoModeByteWritesOnlyASignedPage) {
    const ModeByteCase cases[] = {
        {"no page, value 0xFF", {fake::Answer::good(noInfoPage())}, 0xFF, 0, 1},
        {"no page, value 3", {fake::Answer::good(noInfoPage())}, 3, 2, 1},
        {"page without signature", {fake::Answer::good(infoPage(false))}, 3, 3, 1},
        {"read fails", {fake::Answer::scsi(2)}, 3, 1, 1},
        {"write fails", {fake::Answer::good(infoPage(true)), fake::Answer::scsi(2)}, 3, 4, 2},
        {"written", {fake::Answer::good(infoPage(true))}, 3, 0, 2},
    };
    for (const ModeByteCase& c : cases) {
        SCOPED_TRACE(c.what);
        drive().commands.clear();
        // Assigning replaces the whole script, so an answer left unused by one case cannot leak
        // into the next.
        drive().script.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(NT_SetInfoModeByte(kLetter, c.value), c.expected);
        EXPECT_EQ(drive().commands.size(), c.commands);
    }
}

TEST_F(VendorCommandsTest, SetInfoModeByteSetsTheByteAndClearsTheTail) {
    drive().script.push_back(fake::Answer::good(infoPage(true)));
    ASSERT_EQ(NT_SetInfoModeByte(kLetter, 0x03), 0);
    ASSERT_EQ(drive().commands.size(), 2u);
    // The expected write is the page just read, cut from 528 to 512 bytes, with byte 172 replaced
    // and bytes 502 to 511 zeroed. Everything else must go back unchanged.
    std::vector<uint8_t> expected = infoPage(true);
    expected.resize(512);
    expected[172] = 0x03;
    std::fill(expected.begin() + 502, expected.end(), 0);
    EXPECT_THAT(drive().commands[1].dataOut, ElementsAreArray(expected));
    EXPECT_EQ(slept(), 500u);
}

TEST_F(VendorCommandsTest, InfoBlock2PausesAfterTheWrite) {
    std::vector<uint8_t> block(1024);
    drive().script.push_back(fake::Answer::scsi(2));
    EXPECT_EQ(NT_WriteInfoBlock2(kLetter, block.data()), -2);
    // The 10 ms pause happens even though the write was answered with an error status.
    EXPECT_EQ(slept(), 10u);
}

// The caller's block is full of 0xEE, yet the bytes sent are zeros, so its content does not reach
// the drive.
TEST_F(VendorCommandsTest, WriteInfoPairSendsAClearedBlock) {
    std::vector<uint8_t> block(512, 0xEE);
    ASSERT_EQ(NT_WriteInfoPair(kLetter, 1, 2, block.data()), 0);
    EXPECT_THAT(drive().commands[0].dataOut, ::testing::Each(0));
}

// The result is the number of the failing step. With failing = 2 the script holds one good answer
// and one error, so the call returns 2 after two commands and the third step is not sent.
TEST_F(VendorCommandsTest, SwitchToSecurityStopsAtTheFirstFailingStep) {
    for (int failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE(failing);
        drive().commands.clear();
        drive().script.clear();
        for (int step = 1; step < failing; ++step) drive().script.push_back(fake::Answer::good());
        drive().script.push_back(fake::Answer::scsi(2));
        EXPECT_EQ(NT_SwitchToSecurity(kLetter), failing);
        EXPECT_EQ(drive().commands.size(), static_cast<size_t>(failing));
    }
}

TEST_F(VendorCommandsTest, SetLedOpenFailureIsThePlatformError) {
    EXPECT_EQ(NT_SetLED(0, 'Q'), kOpenErrorCode);
    EXPECT_EQ(NT_SetLED(1, 9), kOpenErrorCode);
}

struct PreformatCase {
    const char* what;
    int signatureFlag;
    uint16_t word;
    std::array<uint16_t, 5> layout;
    int flagA, flagB, flagC, flagD;
    uint16_t icId;
    uint8_t infoByte398;
    std::vector<uint8_t> cdb;
};

// Pads with zeros to the full 16 bytes of the CDB, so bytes a case does not list are checked to be
// zero.
std::vector<uint8_t> bytes16(std::initializer_list<uint8_t> head) {
    std::vector<uint8_t> b(head);
    b.resize(16);
    return b;
}

// Fields share CDB bytes, so the order of writing matters. The signature fills bytes 3 to 8, and
// w0 then puts 0xC6 and its two bytes, high byte first, at 6 to 8, leaving "TaR". Likewise w1
// overwrites flag D's byte 11, and flag A replaces w3's 07 08 at bytes 9 and 10 with C6 AD. A zero
// word writes nothing, not even its 0xC6 marker.
TEST_F(VendorCommandsTest, PreformatCommandBytes) {
    const uint16_t later = 0x0706;  // the K606 series, a higher model than the K606
    const PreformatCase cases[] = {
        {"sub-code only", 0, 0, {}, 0, 0, 0, 0, 0x6104, 0, bytes16({0x06, 0x35, 0x0C})},
        {"signature", 1, 0, {}, 0, 0, 0, 0, 0x6104, 0,
         bytes16({0x06, 0x35, 0x0C, 'T', 'a', 'R', 'n', 'E', 'x'})},
        {"signature, w0 overwrites its tail", 1, 0, {0x1234}, 0, 0, 0, 0, 0x6104, 0,
         bytes16({0x06, 0x35, 0x0C, 'T', 'a', 'R', 0xC6, 0x12, 0x34})},
        {"short signature of an INFO page marked T", 1, 0, {}, 0, 0, 0, 0, 0x6104, 'T',
         bytes16({0x06, 0x35, 0x0C, 'T', 'S', 'B'})},
        {"word", 0, 0x0A0B, {}, 0, 0, 0, 0, 0x6104, 0,
         bytes16({0x06, 0x35, 0x0C, 0, 0, 0, 0xC6, 0x0A, 0x0B})},
        {"all five words", 0, 0, {0x0102, 0x0304, 0x0506, 0x0708, 0x090A}, 0, 0, 0, 0, 0x6104, 0,
         bytes16({0x06, 0x35, 0x0C, 0, 0x05, 0x06, 0xC6, 0x01, 0x02, 0x07, 0x08, 0xC6, 0x03, 0x04,
                  0x09, 0x0A})},
        {"flag D, then w1 overwrites byte 11", 0, 0, {0, 0x0304}, 0, 0, 0, 1, 0x6104, 0,
         bytes16({0x06, 0x35, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0xC6, 0x03, 0x04})},
        {"flags B, C and D", 0, 0, {}, 0, 1, 1, 1, 0x6104, 0,
         bytes16({0x06, 0x35, 0x0C, 0, 0, 0, 0, 0, 0, 0x70, 0, 0x96, 0, 0, 0xC2})},
        {"flag A on a later K606-series model", 0, 0, {0, 0, 0, 0x0708}, 1, 0, 1, 0, later, 0,
         bytes16({0x06, 0x35, 0x0C, 0, 0, 0, 0, 0, 0, 0xC6, 0xAD})},
        {"flag A on the K606 itself", 0, 0, {}, 1, 0, 0, 0, 0x0606, 0, bytes16({0x06, 0x35, 0x0C})},
        {"flag A on another controller", 0, 0, {}, 1, 0, 0, 0, 0x0704, 0, bytes16({0x06, 0x35, 0x0C})},
    };
    // One handle serves all cases: NT_Preformat borrows it and must leave it open, as the check
    // after the loop confirms.
    DeviceHandle handle = OpenVolumeHandle(kLetter);
    for (const PreformatCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSlotData slot;
        slot.IcId = c.icId;
        slot.InfoBuffer[398] = c.infoByte398;
        drive().commands.clear();
        EXPECT_EQ(NT_Preformat(handle, 0x0C, c.signatureFlag, 0, c.word, c.layout.data(), c.flagA,
                               c.flagB, c.flagC, slot, c.flagD),
                  0);
        ASSERT_EQ(drive().commands.size(), 1u);
        EXPECT_THAT(drive().commands[0].cdb, ElementsAreArray(c.cdb));
        EXPECT_EQ(drive().commands[0].direction, 0);
        EXPECT_EQ(drive().commands[0].length, 0u);
        EXPECT_EQ(drive().commands[0].timeoutSeconds, 1200u);
    }
    EXPECT_TRUE(handle.isOpen());
}

}  // namespace
