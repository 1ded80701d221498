/*
 * Checks the standard SCSI commands a host sends to any disk, along with the limits on a command's
 * arguments. Failures come in two kinds: the drive answers with status 2 and sense data, or
 * execute() returns a transport error and there is no answer from a LUN at all. Sense is delivered
 * with the failing reply and also kept for one REQUEST SENSE. Eject, write protection and an area
 * of no sectors are then followed through the commands that reveal them.
 */
#include <cstring>

#include "tests/emulator/drive_fixture.h"

namespace emutest {
namespace {

using StandardCommands = DriveTest;

TEST_F(StandardCommands, InquiryCarriesIdentityAndFamilySignature) {
    Bytes data(64, 0xEE);
    // Byte 4 of the CDB is the allocation length. The 44 asked for are fewer than the 64 bytes of
    // the buffer, so byte 44 must keep its filling.
    auto r = in(cdb12({proto::kOpInquiry, 0, 0, 0, 44}), data);
    ASSERT_EQ(r.transportError, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.transferred, 44u);
    EXPECT_EQ(data[0], 0x00);  // disk
    EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 16), "        ");
    EXPECT_EQ(std::string(data.begin() + 16, data.begin() + 32), "USB DISK 2.0    ");
    EXPECT_EQ(std::string(data.begin() + 32, data.begin() + 36), "VOLK");
    EXPECT_EQ(std::string(data.begin() + 36, data.begin() + 44), "VOLK5580");
    EXPECT_EQ(data[44], 0xEE) << "bytes past the reply stay as the caller left them";
}

TEST_F(StandardCommands, InquiryHonoursAllocationLength) {
    Bytes data(44, 0);
    EXPECT_EQ(in(cdb12({proto::kOpInquiry, 0, 0, 0, 8}), data).transferred, 8u);
}

TEST_F(StandardCommands, TestUnitReadyIsGoodOnAFactoryNewDrive) {
    // Six zero bytes are TEST UNIT READY, whose opcode is 0. The tests below use them as the
    // plainest command that needs a working LUN.
    auto r = send(0, Bytes(6, 0), plat::storage::kDataIn, nullptr, 0);
    EXPECT_EQ(r.transportError, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.senseLength, 0u);
}

TEST_F(StandardCommands, RequestSenseReportsTheLastErrorOnce) {
    Bytes data(18);
    ASSERT_EQ(none(cdb12({0xC7})).status, 2);  // an opcode the controller does not know
    // The first request returns the stored error, key 5 with code 0x20 for an unknown opcode, and
    // clears it. The second finds no sense, so the order of the two requests is what is tested.
    ASSERT_EQ(in(cdb12({proto::kOpRequestSense, 0, 0, 0, 18}), data).status, 0);
    EXPECT_EQ(data[0], 0x70);
    EXPECT_EQ(data[2], 0x05);
    EXPECT_EQ(data[12], 0x20);
    ASSERT_EQ(in(cdb12({proto::kOpRequestSense, 0, 0, 0, 18}), data).status, 0);
    EXPECT_EQ(data[2], 0x00);
    EXPECT_EQ(data[12], 0x00);
}

TEST_F(StandardCommands, AnotherCommandDropsPendingSense) {
    Bytes data(18);
    ASSERT_EQ(none(cdb12({0xC7})).status, 2);
    // A command that succeeds in between is enough to discard the stored error.
    ASSERT_EQ(none(Bytes(6, 0)).status, 0);
    ASSERT_EQ(in(cdb12({proto::kOpRequestSense, 0, 0, 0, 18}), data).status, 0);
    EXPECT_EQ(data[2], 0x00);
}

TEST_F(StandardCommands, CheckConditionCarriesAutoSense) {
    auto r = none(cdb12({0xC7}));
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(r.senseLength, 18u);
    EXPECT_EQ(r.sense[2], 0x05);
    EXPECT_EQ(r.sense[12], 0x20);
}

TEST_F(StandardCommands, ModeSenseShowsTheWriteProtectSwitch) {
    // Bytes 7 and 8 ask for 0x0128, or 296 bytes, while the buffer has 18. The drive fills what
    // fits and still reports success.
    Bytes modeSense = cdb12({proto::kOpModeSense10, 0, 0xBF, 0, 0, 0, 0, 0x01, 0x28});
    // The last false shows that the switch can also be released. Bit 7 of header byte 3 is the
    // write-protect bit.
    for (bool on : {false, true, false}) {
        drive->setWriteProtect(on);
        Bytes data(18, 0);
        ASSERT_EQ(in(modeSense, data).status, 0);
        EXPECT_EQ((data[3] & 0x80) != 0, on);
    }
}

TEST_F(StandardCommands, ReadCapacityOfAFactoryNewDriveIsTheWholeFlash) {
    Bytes data(8);
    ASSERT_EQ(in(cdb12({proto::kOpReadCapacity10}), data).status, 0);
    // READ CAPACITY returns the address of the last sector, not their number: 2097152 sectors give
    // 2097151.
    EXPECT_EQ(get32(data.data()), 8192u * 256 - 1);
    EXPECT_EQ(get32(data.data() + 4), 512u);
}

TEST_F(StandardCommands, EjectTakesTheLunAwayUntilReplug) {
    auto r = none(cdb12({proto::kOpStartStopUnit, 0, 0, 0, proto::kStartStopEject}));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(drive->presentLuns().empty());
    // An ejected LUN gives a transport error, not a check condition, because nothing is left to
    // answer.
    EXPECT_EQ(none(Bytes(6, 0)).transportError, plat::storage::kErrorNoDevice);
    drive->replug();
    EXPECT_EQ(drive->presentLuns(), std::vector<uint8_t>{0});
    EXPECT_EQ(none(Bytes(6, 0)).status, 0);
}

TEST_F(StandardCommands, LoadLeavesTheLunInPlace) {
    EXPECT_EQ(none(cdb12({proto::kOpStartStopUnit, 0, 0, 0, proto::kStartStopLoad})).status, 0);
    EXPECT_EQ(drive->presentLuns().size(), 1u);
}

TEST_F(StandardCommands, RefusedArgumentsNeverReachTheDrive) {
    Bytes data(16);
    // Each case breaks one limit: a CDB of 17 or 0 bytes, direction 3, one byte more than 65536,
    // and a length without a buffer. In the fourth case the buffer really has 16 bytes, so the
    // length has to be refused before data is touched.
    struct Case {
        uint32_t cdbLength;
        int direction;
        uint32_t length;
        bool buffer;
    } cases[] = {{17, 1, 0, false}, {0, 1, 0, false}, {12, 3, 0, false}, {12, 1, 65537, true},
                 {12, 1, 16, false}};
    Bytes cdb(17, 0);
    for (const Case& c : cases) {
        plat::storage::Command command{cdb.data(), c.cdbLength, c.direction,
                                       c.buffer ? data.data() : nullptr, c.length, 10};
        auto r = drive->execute(0, drive->plugId(), command);
        EXPECT_EQ(r.transportError, plat::storage::kErrorInvalid) << c.cdbLength << " " << c.direction;
    }
    // Refused calls must leave no trace in the log either, which shows that they ended before
    // being treated as commands.
    EXPECT_TRUE(drive->log().empty());
}

TEST_F(StandardCommands, LunWithoutSectorsIsNotReady) {
    // LUN 1 then exists with 0 sectors. It answers not ready with code 0x3A, medium not present,
    // as an empty card reader does, while LUN 0 keeps working.
    plugWithInfo(infoPage(0x15, 8192 * 256));   // the first area takes the whole flash
    auto ready = none(Bytes(6, 0), 1);
    EXPECT_EQ(ready.status, 2);
    EXPECT_EQ(ready.sense[2], 0x02);
    EXPECT_EQ(ready.sense[12], 0x3A);
    Bytes data(8);
    EXPECT_EQ(in(cdb12({proto::kOpReadCapacity10}), data, 1).status, 2);
    EXPECT_EQ(none(Bytes(6, 0), 0).status, 0);
}

}  // namespace
}  // namespace emutest
