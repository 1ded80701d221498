// The exact command every security-area wrapper sends, read from the drive's command log: CDB
// bytes, direction, data length and time-out; and the refusals that send nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "device/security_commands.h"
#include "device/security_sequences.h"
#include "tests/device/security/domain_drive_fixture.h"
#include "tests/device/support/golden_cdb.h"

namespace {

using domaintest::kDriveNumber;
using domaintest::kLetter;

using golden::cdb12;
using golden::Golden;
using golden::kIn;
using golden::kNone;
using golden::kOut;

constexpr uint8_t L = kLetter;
// The sixteen bytes differ from one another, so an expected command shows which part of the key it
// carries. The keyed commands have room for bytes 0 to 6 after the sector number.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// An entry holds the wrapper's name, a call that gets a scratch buffer, the expected command
// bytes, the direction and the data length; a time-out follows where one is named, such as the 40
// of NT_SecWriteA7ByDrive. Sector numbers, table lengths and the query value go low byte first, so
// sector 0x0102 appears as 02 01. NT_SecWrite42 sends its 32-bit value high byte first, and its
// data length is the product of its two counts and 512: 2 x 4 x 512 = 4096.
const std::vector<Golden>& goldens() {
    static const std::vector<Golden> table = {
        {"NT_SecReadTable 12", [](uint8_t* b) { return NT_SecReadTable(L, 12, b, 512); },
         {0xFF, 0, 0, 0x0C, 0, 0, 0x02, 0, 0, 0x02, 0, 0}, kIn, 512},
        {"NT_SecReadTableByDrive 8", [](uint8_t* b) { return NT_SecReadTableByDrive(kDriveNumber, 8, b, 64); },
         cdb12({0xFF, 0, 0, 0x08, 0, 0x40, 0, 0, 0, 0x02}), kIn, 64},
        {"NT_SecWritePassword", [](uint8_t* b) { return NT_SecWritePassword(L, 3, b, 20); },
         cdb12({0xFF, 0xA2, 0, 3}), kOut, 20},
        {"NT_SecReadPassword", [](uint8_t* b) { return NT_SecReadPassword(L, 8, b); },
         cdb12({0xFF, 0xA0, 0, 8}), kIn, 16},
        {"NT_SecReadPasswordByDrive", [](uint8_t* b) { return NT_SecReadPasswordByDrive(kDriveNumber, 2, b); },
         cdb12({0xFF, 0xA0, 0, 2}), kIn, 16},
        {"NT_SecReadInfo", [](uint8_t* b) { return NT_SecReadInfo(L, b); },
         cdb12({0xFF, 0x21, 0, 0, 0x02}), kIn, 512},
        {"NT_SecReadInfoByDrive", [](uint8_t* b) { return NT_SecReadInfoByDrive(kDriveNumber, b); },
         cdb12({0xFF, 0x21, 0, 0, 0x02}), kIn, 512},
        {"NT_SecQuery", [](uint8_t*) { uint32_t v; return NT_SecQuery(L, 5, 0x11223344, 2, &v); },
         cdb12({0xFF, 0xA3, 0, 5, 0x44, 0x33, 0x22, 0x11, 2}), kIn, 4},
        {"NT_SecGetRandom", [](uint8_t* b) { return NT_SecGetRandom(L, b, 64); },
         cdb12({0xFF, 0xE2}), kIn, 64},
        {"NT_SecWriteSector", [](uint8_t* b) { return NT_SecWriteSector(L, 0x0021, b, 512); },
         cdb12({0xFF, 0x60, 0, 0x21, 0}), kOut, 512},
        {"NT_SecReadSector", [](uint8_t* b) { return NT_SecReadSector(L, 0x0021, 0x0A0B0C0D, b, 512); },
         cdb12({0xFF, 0x61, 0, 0x21, 0, 0x0D, 0x0C, 0x0B, 0x0A}), kIn, 512},
        {"NT_SecReadSector 0x0102 value 5", [](uint8_t* b) { return NT_SecReadSector(L, 0x0102, 5, b, 512); },
         cdb12({0xFF, 0x61, 0, 0x02, 0x01, 0x05, 0, 0, 0}), kIn, 512},
        {"NT_SecWriteKey", [](uint8_t*) { return NT_SecWriteKey(L, 4, kKey, 16); },
         cdb12({0xFF, 0xA4, 0, 4}), kOut, 16},
        {"NT_SecCommandA5", [](uint8_t*) { return NT_SecCommandA5(L, 6); },
         cdb12({0xFF, 0xA5, 0, 6}), kOut, 0},
        {"NT_SecCommand0001", [](uint8_t*) { return NT_SecCommand0001(L, 7); },
         cdb12({0xFF, 0x00, 0x01, 7}), kNone, 0},
        {"NT_SecWrite25", [](uint8_t*) { return NT_SecWrite25(L, 1, 3, 0x0102); },
         cdb12({0xFF, 0x25}), kOut, 4},
        {"NT_SecWrite26", [](uint8_t*) { return NT_SecWrite26(L, 0, 4); },
         cdb12({0xFF, 0x26}), kOut, 3},
        {"NT_SecWrite26ByDrive", [](uint8_t*) { return NT_SecWrite26ByDrive(kDriveNumber, 0, 4); },
         cdb12({0xFF, 0x26}), kOut, 3},
        {"NT_SecWriteA7ByDrive", [](uint8_t* b) { return NT_SecWriteA7ByDrive(kDriveNumber, 2, b, 16); },
         cdb12({0xFF, 0xA7, 0, 2}), kOut, 16, 40},
        {"NT_SecWrite42", [](uint8_t* b) { return NT_SecWrite42(L, 9, 0x01020304, 2, b, 4); },
         {0xFF, 0x42, 0, 9, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0x02}, kOut, 4096},
        {"NT_SecCommand0101", [](uint8_t*) { return NT_SecCommand0101(L, 1, 2); },
         cdb12({0xFF, 0x01, 0x01}), kOut, 12},
        {"NT_SecKeyed64", [](uint8_t*) { return NT_SecKeyed64(L, 0x0003, kKey); },
         cdb12({0xFF, 0x64, 0, 3, 0, 1, 2, 3, 4, 5, 6, 7}), kNone, 0},
        {"NT_SecKeyed65", [](uint8_t*) { return NT_SecKeyed65(L, 0x0003, kKey); },
         cdb12({0xFF, 0x65, 0, 3, 0, 1, 2, 3, 4, 5, 6, 7}), kNone, 0},
        {"NT_SecWriteKeyedSector", [](uint8_t* b) { return NT_SecWriteKeyedSector(L, 3, kKey, b, 512); },
         cdb12({0xFF, 0x62, 0, 3, 0, 1, 2, 3, 4, 5, 6, 7}), kOut, 512},
        {"NT_SecReadKeyedSector", [](uint8_t* b) { return NT_SecReadKeyedSector(L, 3, kKey, b, 512); },
         cdb12({0xFF, 0x63, 0, 3, 0, 1, 2, 3, 4, 5, 6, 7}), kIn, 512},
        {"NT_SecKeyed66", [](uint8_t*) { return NT_SecKeyed66(L, 0x0102, kKey); },
         cdb12({0xFF, 0x66, 0, 2, 1, 1, 2, 3, 4, 5, 6, 7}), kNone, 0},
        {"NT_SecKeyed67", [](uint8_t*) { return NT_SecKeyed67(L, 0x0102, kKey); },
         cdb12({0xFF, 0x67, 0, 2, 1, 1, 2, 3, 4, 5, 6, 7}), kNone, 0},
        {"NT_SecKeyed69", [](uint8_t*) { return NT_SecKeyed69(L, 0x0102); },
         cdb12({0xFF, 0x69, 0, 2, 1}), kNone, 0},
    };
    return table;
}

// Security sectors up to 0x3FF, so that the cases may name sector 0x0102.
class SecurityCdbTest : public domaintest::DomainDrive {
protected:
    // The base class has to run first because setRecord changes the drive that it creates. Its own
    // record grants 64 sectors, too few for sector 0x0102, which is 258.
    void SetUp() override {
        DomainDrive::SetUp();
        setRecord(0x400, domaintest::kDomainOneSize, domaintest::kRetries);
    }
};

TEST_F(SecurityCdbTest, EveryWrapperSendsItsCommand) {
    // The shared check gets three hooks: one empties the log before a wrapper is called, one
    // translates the emulator's log into the common form, and one reports the time slept on the
    // virtual clock.
    golden::expectEveryWrapperSendsItsCommand(
        goldens(), {[this](const Golden&) { drive().clearLog(); },
                    [this](const Golden&) {
                        std::vector<golden::Sent> log;
                        for (const emu::LogEntry& e : sent()) {
                            // The stored command array can be longer than the command that was
                            // sent, so it is cut to the real length; the minimum keeps the end
                            // inside the array if the length is larger.
                            const auto end = e.cdb.begin() + std::min<size_t>(e.cdbLength, e.cdb.size());
                            log.push_back({{e.cdb.begin(), end}, e.direction, e.length, e.timeoutSeconds});
                        }
                        return log;
                    },
                    [this] { return clock_.sleptMs(); }});
}

TEST_F(SecurityCdbTest, SectorLoopsSendOneCommandPerSectorFromSuccessiveOffsets) {
    std::vector<uint8_t> data(3 * 512);
    // The three sectors are filled with 1, 2 and 3, so a loop that sent the wrong offset or
    // repeated a sector would give different data when it is read back.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 512 + 1);
    ASSERT_EQ(NT_SecWriteSectors(L, 10, 3, data.data()), 0);
    // The buffer starts with 0xEE, a value the written data does not contain, so a sector left
    // unread shows up in the comparison.
    std::vector<uint8_t> back(3 * 512, 0xEE);
    ASSERT_EQ(NT_SecReadSectors(L, 10, 3, 5, back.data()), 0);
    EXPECT_EQ(back, data);
    // The three writes come first and the three reads after them, and both runs cover sectors 10,
    // 11 and 12, which is what 10 + i % 3 yields. Entry 3 is the first read, and its byte 5 holds
    // the low byte of the value 5 given to the loop.
    auto log = sentSecurity();
    ASSERT_EQ(log.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(log[i].cdb[1], i < 3 ? 0x60 : 0x61);
        EXPECT_EQ(little16(log[i].cdb.data() + 3), 10 + i % 3);
    }
    EXPECT_EQ(log[3].cdb[5], 5);
}

// Arguments the wrappers and loops refuse with 1 before anything reaches the drive.
TEST_F(SecurityCdbTest, RefusalsSendNothing) {
    // The buffer is as large as the longest request below: 0x81 sectors of 512 bytes are 66048
    // bytes, or 65536 + 512. A wrapper that failed to refuse would thus still stay inside it, and
    // the test would fail by its result instead of by a memory error.
    std::vector<uint8_t> b(65536 + 512);
    uint32_t word = 0;
    // Most cases sit one step beyond a limit, such as 19 bytes where 20 are needed or 511 for a
    // sector. For NT_SecWrite42, 129 x 1 x 512 is 66048 bytes, above the 65536 allowed. The runs
    // "across 0xFFFF" end at sector 0x10000: 0xFF80 + 0x81 - 1 and 0xFFFE + 3 - 1 both give it.
    const std::vector<std::pair<const char*, std::function<int()>>> cases = {
        {"table null", [&] { return NT_SecReadTable(L, 8, nullptr, 64); }},
        {"table length 0", [&] { return NT_SecReadTable(L, 8, b.data(), 0); }},
        {"table too long", [&] { return NT_SecReadTable(L, 8, b.data(), 65537); }},
        {"password short", [&] { return NT_SecWritePassword(L, 0, b.data(), 19); }},
        {"password read null", [&] { return NT_SecReadPassword(L, 0, nullptr); }},
        {"info null", [&] { return NT_SecReadInfo(L, nullptr); }},
        {"query type 3", [&] { return NT_SecQuery(L, 0, 0, 3, &word); }},
        {"random short", [&] { return NT_SecGetRandom(L, b.data(), 63); }},
        {"sector short", [&] { return NT_SecWriteSector(L, 0, b.data(), 511); }},
        {"read sector short", [&] { return NT_SecReadSector(L, 0, 0, b.data(), 511); }},
        {"key short", [&] { return NT_SecWriteKey(L, 0, kKey, 15); }},
        {"A7 short", [&] { return NT_SecWriteA7ByDrive(kDriveNumber, 0, b.data(), 15); }},
        {"42 above 64 KB", [&] { return NT_SecWrite42(L, 0, 0, 129, b.data(), 1); }},
        {"keyed null key", [&] { return NT_SecWriteKeyedSector(L, 0, nullptr, b.data(), 512); }},
        {"64 null key", [&] { return NT_SecKeyed64(L, 0, nullptr); }},
        {"loop count 0", [&] { return NT_SecWriteSectors(L, 0, 0, b.data()); }},
        {"loop null", [&] { return NT_SecReadSectors(L, 0, 1, 0, nullptr); }},
        {"write across 0xFFFF", [&] { return NT_SecWriteSectors(L, 0xFFFF, 2, b.data()); }},
        {"read across 0xFFFF", [&] { return NT_SecReadSectors(L, 0xFF80, 0x81, 0, b.data()); }},
        {"keyed across 0xFFFF", [&] { return NT_SecWriteKeyedSectors(L, 0xFFFE, 3, kKey, b.data()); }},
        {"6465 across 0xFFFF", [&] { return NT_SecKeyed6465Sectors(L, 0xFFFF, 2, kKey); }},
        {"69 null pointer", [&] { return NT_SecKeyed69Sectors(L, 0, 1, nullptr); }},
        {"slot key slot 9", [&] { return SetSlotKey(L, 9, kKey); }},
        {"password 17 characters", [&] { return SetSlotPassword(L, 0, 1, "ABCDEFGHIJKLMNOPQ", 1); }},
        {"password value 0", [&] { return SetSlotPassword(L, 0, 0, "7395", 1); }},
        {"password expected 0", [&] { return SetSlotPassword(L, 0, 1, "7395", 0); }},
        {"verify null", [&] { return WriteVerifySecSector(L, 0, nullptr); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        // The log is emptied for each case, so a command found afterwards can be charged to the
        // call just made.
        drive().clearLog();
        // The result alone would not be enough, since a wrapper could send its command and still
        // return 1; the empty log shows that the refusal came first.
        EXPECT_EQ(call(), 1);
        EXPECT_TRUE(sent().empty());
    }
}

// Start plus count may reach 0x10000 but not exceed it, because sector numbers have 16 bits. The
// full range from 0 fits, and a start of 0x10000 is refused even for one sector.
TEST(SecSectorRun, EndsAtSector0xFFFF) {
    EXPECT_TRUE(SecSectorRunFits(0xFFFF, 1));
    EXPECT_TRUE(SecSectorRunFits(0, 0x10000));
    EXPECT_FALSE(SecSectorRunFits(0xFFFF, 2));
    EXPECT_FALSE(SecSectorRunFits(0x10000, 1));
}

}  // namespace
