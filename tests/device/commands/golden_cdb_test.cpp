// The exact command every wrapper sends: CDB bytes and length, direction, data length, time-out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "device/info_pages.h"
#include "device/isp_commands.h"
#include "device/preformat_command.h"
#include "device/sector_io.h"
#include "device/standard_commands.h"
#include "device/vendor_commands.h"
#include "device/vendor_queries.h"
#include "tests/device/support/device_fixture.h"
#include "tests/device/support/golden_cdb.h"

namespace {

using golden::cdb12;
using golden::cdb16;
using golden::Golden;
using golden::kByDrive;
using golden::kIn;
using golden::kNone;
using golden::kOut;

// Drive letter passed by the rows that address a volume. The rows marked kByDrive pass selector 1
// and drive number 0 instead, and their command has to turn up in the physical drive's log.
const uint8_t L = 'E';

// A row holds a name, a call that is handed a scratch buffer, the expected CDB, the direction, the
// data length in bytes and the time-out in seconds. Arguments are chosen so that swapped bytes
// show: NT_ReadPage sends page 0x0102 as 01 02 when its sixth argument is 1 and as 02 01 when it
// is 0, and NT_GetDiskStatus sends 0x01020304 lowest byte first. NT_WriteInfoPair puts C6 6C
// before a word that is not zero and leaves all four bytes zero for a zero word, so word B stays
// at bytes 7 to 10 even when it is sent alone.
const std::vector<Golden>& goldens() {
    // Lengths follow from the counts. NT_WriteBlocks sends address 5 and count 3 unchanged, and 3
    // blocks of 4 sectors make 3 * 4 * 512 = 6144 bytes. The aligned calls take sectors, so 8 and
    // 16 with unit 4 go out as 2 and 4, while the length stays 16 * 512 = 8192. NT_ISPProgramBlock
    // sends B1 for pass 0 and B2 for pass 1, and mode 0x12 turns the transfer into a read. The
    // standard sector commands carry 'T' at byte 6 and 'R' at byte 9 and drop the area argument:
    // 0x22 leaves byte 11 zero.
    static const std::vector<Golden> table = {
        // Standard commands.
        {"NT_Inquiry", [](uint8_t* b) { return NT_Inquiry(L, b); },
         cdb12({0x12, 0, 0, 0, 0x2C}), kIn, 44, 10},
        {"NT_Inquiry_All by drive", [](uint8_t* b) { return NT_Inquiry_All(1, 0, b); },
         cdb12({0x12, 0, 0, 0, 0x2C}), kIn, 44, 10, kByDrive},
        {"NT_TestUnitReady", [](uint8_t* b) { return NT_TestUnitReady(L, b); },
         {0, 0, 0, 0, 0, 0}, kIn, 0, 10},
        {"NT_TestUnitReady_All", [](uint8_t* b) { return NT_TestUnitReady_All(0, L, b); },
         cdb12({}), kIn, 0, 10},
        {"NT_RequestSense", [](uint8_t* b) { return NT_RequestSense(L, b); },
         cdb12({0x03, 0, 0, 0, 0x12}), kIn, 18, 10},
        {"NT_ModeSense", [](uint8_t* b) { return NT_ModeSense(L, b); },
         cdb12({0x5A, 0, 0xBF, 0, 0, 0, 0, 0x01, 0x28}), kIn, 296, 10},
        {"NT_ReadCapacity", [](uint8_t* b) { return NT_ReadCapacity(L, b); },
         cdb12({0x25}), kIn, 8, 10},
        {"NT_StartStopUnit eject", [](uint8_t*) { return NT_StartStopUnit(L, 1); },
         cdb12({0x1B, 0, 0, 0, 0x02}), kNone, 0, 10},
        {"NT_StartStopUnit load", [](uint8_t*) { return NT_StartStopUnit(L, 0); },
         cdb12({0x1B, 0, 0, 0, 0x03}), kNone, 0, 10},
        // Information pages.
        {"NT_ReadInfoBlock INFO", [](uint8_t* b) { return NT_ReadInfoBlock(L, "INFO", b); },
         cdb12({0x06, 0x05, 'I', 'N', 'F', 'O', 0, 0, 0x80}), kIn, 528, 10},
        {"NT_ReadInfoBlock null name", [](uint8_t* b) { return NT_ReadInfoBlock(L, nullptr, b); },
         cdb12({0x06, 0x05, 0, 0, 0, 0, 0, 0, 0x80}), kIn, 528, 10},
        {"NT_ReadInfoBlock_All RD by drive",
         [](uint8_t* b) { return NT_ReadInfoBlock_All(1, 0, "RD", b); },
         cdb12({0x06, 0x05, 'R', 'D', 0, 0, 0, 0, 0x80}), kIn, 528, 10, kByDrive},
        {"NT_WriteInfoBlock", [](uint8_t* b) { return NT_WriteInfoBlock(L, b); },
         cdb12({0x06, 0x06, 0x01}), kOut, 512, 10},
        {"NT_WriteTempInfoBlock", [](uint8_t* b) { return NT_WriteTempInfoBlock(L, b); },
         cdb12({0x06, 0x06, 0x03}), kOut, 512, 10},
        {"NT_WriteInfoBlock2", [](uint8_t* b) { return NT_WriteInfoBlock2(L, b); },
         cdb12({0x06, 0x06, 0x02}), kOut, 1024, 10},
        {"NT_WriteInfoPair both words",
         [](uint8_t* b) { return NT_WriteInfoPair(L, 0x1234, 0xABCD, b); },
         cdb16({0x06, 0x06, 0x01, 0xC6, 0x6C, 0x12, 0x34, 0xC6, 0x6C, 0xAB, 0xCD}), kOut, 512, 20},
        {"NT_WriteInfoPair word B only",
         [](uint8_t* b) { return NT_WriteInfoPair(L, 0, 0x0102, b); },
         cdb16({0x06, 0x06, 0x01, 0, 0, 0, 0, 0xC6, 0x6C, 0x01, 0x02}), kOut, 512, 20},
        // Queries.
        {"NT_GetFlashExtendID", [](uint8_t* b) { return NT_GetFlashExtendID(L, b); },
         cdb12({0x06, 0x56}), kIn, 512, 10},
        {"NT_GetFlashExtendID_All by drive",
         [](uint8_t* b) { return NT_GetFlashExtendID_All(1, 0, b); },
         cdb12({0x06, 0x56}), kIn, 512, 10, kByDrive},
        {"NT_Direct_Op", [](uint8_t* b) { return NT_Direct_Op(L, 1, b); },
         cdb16({0x06, 0xA0, 0, 0, 0x08, 0x01}), kIn, 8, 10},
        {"NT_Direct_Op_All", [](uint8_t* b) { return NT_Direct_Op_All(0, L, 7, b); },
         cdb16({0x06, 0xA0, 0, 0, 0x08, 0x07}), kIn, 8, 10},
        {"NT_GetStatus", [](uint8_t* b) { return NT_GetStatus(L, b); },
         cdb16({0x06, 0xA0}), kIn, 8, 10},
        {"NT_ReadPage page big-endian",
         [](uint8_t* b) { return NT_ReadPage(L, 2, 0x0304, 0x0102, 0x80, 1, b); },
         cdb16({0x06, 0x03, 0, 0, 2, 0x03, 0x04, 0x01, 0x02, 0x80}), kIn, 528, 10},
        {"NT_ReadPage page little-endian",
         [](uint8_t* b) { return NT_ReadPage(L, 0, 0x0304, 0x0102, 0, 0, b); },
         cdb16({0x06, 0x03, 0, 0, 0, 0x03, 0x04, 0x02, 0x01, 0}), kIn, 528, 10},
        {"NT_GetIDBlockPage", [](uint8_t* b) { return NT_GetIDBlockPage(L, b, 528); },
         cdb16({0x06, 0xB5}), kIn, 528, 5},
        // Preformat support.
        {"NT_Preformat12 with signature", [](uint8_t*) { return NT_Preformat12(L, 0x0C, 1); },
         cdb12({0x06, 0x35, 0x0C, 'T', 'a', 'R', 'n', 'E', 'x'}), kOut, 0, 40},
        {"NT_Preformat12 without signature", [](uint8_t*) { return NT_Preformat12(L, 0x8C, 0); },
         cdb12({0x06, 0x35, 0x8C}), kOut, 0, 40},
        {"NT_Vendor0D", [](uint8_t*) { return NT_Vendor0D(L, 255); },
         cdb12({0x0D, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, proto::kVendor0DGuard, 0xFF}), kIn, 8, 10},
        {"NT_BurnerErase", [](uint8_t*) { return NT_BurnerErase(L, 3, 0x40); },
         cdb16({0x06, 0xB7, 0, 3, 0, 0, 0, 0, 0, 0x40}), kNone, 0, 30},
        // Device control.
        {"NT_Vendor1D", [](uint8_t*) { return NT_Vendor1D(L); },
         cdb12({0x06, 0x1D, 0, 0, 'A', 'W'}), kIn, 0, 10},
        {"NT_SetLED by letter", [](uint8_t*) { return NT_SetLED(0, L); },
         cdb12({0x06, 0x0D, 0x01, 0, 0, 0, 0, 0, 'L', 'E', 'D'}), kIn, 0, 10},
        {"NT_SetLED by drive", [](uint8_t*) { return NT_SetLED(1, 0); },
         cdb12({0x06, 0x0D, 0x01, 0, 0, 0, 0, 0, 'L', 'E', 'D'}), kIn, 0, 10, kByDrive},
        {"NT_SwitchSecurityStep3", [](uint8_t*) { return NT_SwitchSecurityStep3(L); },
         [] {
             // The value is an array constant, which an initializer list cannot splice in, so this
             // lambda builds the CDB and is called on the spot. The row stores the finished bytes,
             // not the lambda.
             auto c = cdb16({0x06, 0xF2, 0xA3});
             // The copy overwrites bytes from index 3 on and cannot lengthen the vector, so the
             // constant must fit in what is left of the CDB after its first three bytes.
             std::copy(std::begin(proto::kSecurityStep3Value), std::end(proto::kSecurityStep3Value),
                       c.begin() + 3);
             return c;
         }(),
         kNone, 0, 10},
        {"NT_GetDiskStatus", [](uint8_t* b) { return NT_GetDiskStatus(L, 2, 0x01020304, b); },
         cdb12({0x0D, 0, 0, 0, 0x08, 0x02, 0x04, 0x03, 0x02, 0x01}), kIn, 8, 10},
        {"NT_SetPassword confirmed", [](uint8_t* b) { return NT_SetPassword(L, 1, 1, b); },
         cdb12({0x0E, 0, 0x01, proto::kPasswordConfirm >> 8, proto::kPasswordConfirm & 0xFF}),
         kOut, 512, 40},
        {"NT_SetPassword unconfirmed", [](uint8_t* b) { return NT_SetPassword(L, 3, 0, b); },
         cdb12({0x0E, 0, 0x03}), kOut, 512, 40},
        {"NT_Vendor30", [](uint8_t*) { return NT_Vendor30(L); }, cdb12({0x06, 0x30}), kIn, 0, 10},
        {"NT_Vendor33", [](uint8_t*) { return NT_Vendor33(L, 5, 6); },
         cdb12({0x06, 0x33, 'T', 'a', 'R', 5, 6}), kIn, 0, 30},
        {"NT_Vendor01", [](uint8_t*) { return NT_Vendor01(L, 9, 0x0A0B); },
         cdb12({0x06, 0x01, 0, 0, 9, 0x0A, 0x0B}), kOut, 0, 40},
        {"NT_Vendor55", [](uint8_t* b) { return NT_Vendor55(L, 1, 0x0203, 4, b); },
         cdb16({0x06, 0x55, 1, 0x02, 0x03, 4}), kIn, 2048, 20},
        // ISP.
        {"NT_JmpISP", [](uint8_t*) { return NT_JmpISP(L); }, cdb16({0x06, 0xBF, 0, 0, 0x08}), kIn, 0, 10, false, 80},
        {"NT_SwitchMode", [](uint8_t*) { return NT_SwitchMode(L, 3); }, cdb16({0x06, 0xB3, 3}), kIn, 0, 10, false,
         80},
        {"NT_GetISPStatus",
         [](uint8_t*) {
             // This row leaves the scratch buffer unused because the wrapper returns its answer
             // through a 32-bit value. The command still asks for 8 bytes, twice the size of this
             // variable, so the length expected below is that of the transfer and not of the
             // result.
             uint32_t status = 0;
             return NT_GetISPStatus(L, &status);
         },
         cdb16({0x06, 0xB0, 0, 0, 0x08}), kIn, 8, 5, false, 80},
        {"NT_ISPProgramBlock pass 0 out", [](uint8_t* b) { return NT_ISPProgramBlock(L, 0x0102, 0x0080, 2, 0, b); },
         cdb16({0x06, 0xB1, 2, 0x01, 0x02, 0, 0, 0x00, 0x80}), kOut, 0x10000, 10, false, 80},
        {"NT_ISPProgramBlock pass 1 out", [](uint8_t* b) { return NT_ISPProgramBlock(L, 0, 1, 3, 1, b); },
         cdb16({0x06, 0xB2, 3, 0, 0, 0, 0, 0, 1}), kOut, 512, 10, false, 80},
        {"NT_ISPProgramBlock read-back", [](uint8_t* b) { return NT_ISPProgramBlock(L, 128, 127, 0x12, 0, b); },
         cdb16({0x06, 0xB1, 0x12, 0, 128, 0, 0, 0, 127}), kIn, 127 * 512, 10, false, 80},
        {"NT_ISPProgramBlock no sectors", [](uint8_t*) { return NT_ISPProgramBlock(L, 0, 0, 2, 0, nullptr); },
         cdb16({0x06, 0xB1, 2}), kOut, 0, 10, false, 80},
        {"NT_ISPWritePage", [](uint8_t* b) { return NT_ISPWritePage(L, b, 1, 2, 3, 4); },
         cdb16({0x06, 0xB4, 0, 1, 2, 3, 4}), kOut, 512, 10, false, 80},
        {"NT_ISPReadPage with spare", [](uint8_t* b) { return NT_ISPReadPage(L, b, 7, 8, 0x81, 3, 4, 5, 6); },
         cdb16({0x06, 0x03, 0, 3, 4, 5, 6, 7, 8, 0x81}), kIn, 538, 10, false, 0},
        {"NT_ISPReadPage data only", [](uint8_t* b) { return NT_ISPReadPage(L, b, 0, 0, 0x80, 1, 0, 0, 0); },
         cdb16({0x06, 0x03, 0, 1, 0, 0, 0, 0, 0, 0x80}), kIn, 512, 10, false, 0},
        // Sector transfers.
        {"NT_ReadWrite vendor read",
         [](uint8_t* b) { return NT_ReadWrite(L, 0x01020304, 0x80, b, 1, 1, 0x22); },
         cdb12({0x06, 0x0A, 1, 2, 3, 4, 0, 0x00, 0x80, 'V', 'R', 0x22}), kIn, 65536, 10},
        {"NT_ReadWrite standard write",
         [](uint8_t* b) { return NT_ReadWrite(L, 0x0A0B0C0D, 2, b, 0, 0, 0x22); },
         cdb12({0x2A, 0, 0x0A, 0x0B, 0x0C, 0x0D, 'T', 0, 2, 'R', 0, 0}), kOut, 1024, 10},
        {"NT_ReadWrite vendor write",
         [](uint8_t* b) { return NT_ReadWrite(L, 7, 1, b, 0, 1, 3); },
         cdb12({0x06, 0x0B, 0, 0, 0, 7, 0, 0, 1, 'V', 'W', 3}), kOut, 512, 10},
        {"NT_WriteSectors standard", [](uint8_t* b) { return NT_WriteSectors(L, 16, 4, b, 0); },
         cdb12({0x2A, 0, 0, 0, 0, 16, 'T', 0, 4, 'R'}), kOut, 2048, 10},
        {"NT_WriteSectors vendor", [](uint8_t* b) { return NT_WriteSectors(L, 16, 4, b, 1); },
         cdb12({0x06, 0x0B, 0, 0, 0, 16, 0, 0, 4, 'V', 'W', 0}), kOut, 2048, 10},
        {"NT_ReadSectors standard", [](uint8_t* b) { return NT_ReadSectors(L, 16, 4, b, 0); },
         cdb12({0x28, 0, 0, 0, 0, 16, 'T', 0, 4, 'R'}), kIn, 2048, 10},
        {"NT_ReadSectors vendor", [](uint8_t* b) { return NT_ReadSectors(L, 16, 4, b, 1); },
         cdb12({0x06, 0x0A, 0, 0, 0, 16, 0, 0, 4, 'V', 'R', 0}), kIn, 2048, 10},
        {"NT_WriteBlocks", [](uint8_t* b) { return NT_WriteBlocks(L, 5, 3, b, 4, 1, 2); },
         cdb12({0x06, 0x0B, 0, 0, 0, 5, 0, 0, 3, 'V', 'W', 2}), kOut, 6144, 10},
        {"NT_ReadBlocks", [](uint8_t* b) { return NT_ReadBlocks(L, 5, 3, b, 4, 0, 2); },
         cdb12({0x28, 0, 0, 0, 0, 5, 'T', 0, 3, 'R'}), kIn, 6144, 10},
        {"NT_WriteSectorsAligned", [](uint8_t* b) { return NT_WriteSectorsAligned(L, 8, 16, b, 4, 0, 0); },
         cdb12({0x2A, 0, 0, 0, 0, 2, 'T', 0, 4, 'R'}), kOut, 8192, 10},
        {"NT_ReadSectorsAligned", [](uint8_t* b) { return NT_ReadSectorsAligned(L, 8, 16, b, 4, 1, 5); },
         cdb12({0x06, 0x0A, 0, 0, 0, 2, 0, 0, 4, 'V', 'R', 5}), kIn, 8192, 10},
    };
    // The table is built on the first call and lives until the program ends, so the returned
    // reference stays valid for every caller.
    return table;
}

class GoldenCdbTest : public DeviceFixture {};

// Runs the whole table through the shared checker. The checker knows nothing of the fixture, so
// the three callbacks below give it access: one empties a command log, one hands the log back in
// the checker's own form, and one reports the time slept.
TEST_F(GoldenCdbTest, EveryWrapperSendsItsCommand) {
    // Picks the log in which a row's command must appear. The written return type matters: without
    // the reference the lambda would return a copy of the drive, and clearing the log would leave
    // the real one full.
    auto target = [this](const Golden& g) -> fake::Drive& { return g.byDrive ? physical() : drive(); };
    // The clearing callback and the reading callback both go through target, so a row sees the
    // same drive in both. If they differed, commands of earlier rows would be left in the log that
    // is compared.
    golden::expectEveryWrapperSendsItsCommand(
        goldens(), {[&](const Golden& g) { target(g).commands.clear(); },
                    [&](const Golden& g) {
                        std::vector<golden::Sent> sent;
                        // Only the four properties the table can state are carried over. Recorded
                        // payload bytes are left behind, so a wrapper that sends the right command
                        // with wrong data is not noticed here.
                        for (const fake::Recorded& r : target(g).commands)
                            sent.push_back({r.cdb, r.direction, r.length, r.timeoutSeconds});
                        return sent;
                    },
                    [this] { return slept(); }});
}

// Covers the two security steps that cannot stand in the table because part of their CDB changes
// from call to call. One call of NT_SwitchToSecurity must send three commands in the order D0, A1,
// A3, recognised by byte 2.
TEST_F(GoldenCdbTest, SecuritySwitchStepsCarryTheirFixedBytesAroundRandomOnes) {
    ASSERT_EQ(NT_SwitchToSecurity(L), 0);
    // Must stop the test on a mismatch, since the lines below index the first three log entries
    // without a further check.
    ASSERT_EQ(drive().commands.size(), 3u);
    // These are copies, so blanking bytes in them leaves the drive's log as it was recorded.
    std::vector<uint8_t> step1 = drive().commands[0].cdb, step2 = drive().commands[1].cdb;
    // Step 1 has its random bytes at 3 and 4, and step 2 has them at 4 and 5. Setting them to zero
    // lets the whole CDB be compared with a fixed one. It also means that the test accepts any
    // value there and does not check that the bytes vary.
    step1[3] = step1[4] = 0;  // random
    step2[4] = step2[5] = 0;  // random
    EXPECT_THAT(step1, ::testing::ElementsAreArray(cdb16(
                           {0x06, 0xF2, 0xD0, 0, 0, proto::kSecurityStep1Value >> 8,
                            proto::kSecurityStep1Value & 0xFF})));
    // Byte 3 is fixed at 0x01 in this step, although the same position is random in step 1. That
    // is why the two steps are blanked at different places.
    EXPECT_THAT(step2, ::testing::ElementsAreArray(cdb16({0x06, 0xF2, 0xA1, 0x01})));
    // One byte is enough to identify the third step here, because the NT_SwitchSecurityStep3 row
    // in the table compares its full CDB.
    EXPECT_EQ(drive().commands[2].cdb[2], 0xA3);
    // None of the three steps moves data. Their values travel inside the CDB itself, so the
    // direction must be kNone even for the steps that hand something to the drive.
    for (const fake::Recorded& sent : drive().commands) {
        EXPECT_EQ(sent.direction, kNone);
        EXPECT_EQ(sent.timeoutSeconds, 10u);
    }
}

}  // namespace
