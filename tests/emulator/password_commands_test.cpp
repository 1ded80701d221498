/*
 * Checks how a password opens, closes and hides the private area of a drive, and which requests
 * are refused. The fixture wraps two commands: status() reads or changes the disk status, and
 * change() sends a record with the current and the next password. A drive goes from no password to
 * an open one when it is set, and from open to closed when it is replugged. In the secure mode
 * used here, LUN 0 shows either the public or the private area, so its capacity tells which one is
 * open.
 */
#include "tests/emulator/drive_fixture.h"

namespace emutest {
namespace {

class Password : public DriveTest {
protected:
    // Sends one disk status operation and returns the password state from byte 0 of the reply. The
    // value goes into CDB bytes 6 to 9, low byte first: 40000 is 0x9C40 and is sent as 40 9C 00
    // 00. Plain reads leave it 0.
    uint8_t status(uint8_t operation = proto::kDiskStatusRead, uint32_t value = 0) {
        Bytes cdb = cdb12({proto::kOpDiskStatus, 0, 0, 0, proto::kDiskStatusSelect, operation});
        for (int i = 0; i < 4; ++i) cdb[6 + i] = static_cast<uint8_t>(value >> (8 * i));
        Bytes data(8, 0xFF);
        auto r = in(cdb, data);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(data[1], 0) << "never busy";
        return data[0];
    }
    // The current password starts at byte 0 of the record and the next one at byte 16, each padded
    // with zeros. An empty current password sets a first one, and an empty next password clears
    // it. Keep the current one within 16 characters, since the next is copied over whatever lies
    // from byte 16 on.
    plat::storage::Reply change(const std::string& current, const std::string& next) {
        Bytes record(512, 0);
        std::copy(current.begin(), current.end(), record.begin());
        std::copy(next.begin(), next.end(), record.begin() + 16);
        Bytes cdb = cdb12({proto::kOpSetPassword, 0, proto::kPasswordOperationChange});
        put16(cdb, 3, proto::kPasswordConfirm);
        return out(cdb, record);
    }
};

TEST_F(Password, SetOpensThePrivateAreaAndClearClosesIt) {
    plugWithInfo(infoPage(0x08, 50000));
    EXPECT_EQ(status(), proto::kPasswordNone);
    EXPECT_EQ(capacitySectors(0), 50000u);
    ASSERT_EQ(change("", "mhvt").status, 0);
    EXPECT_EQ(status(), proto::kPasswordOpen);
    // The private area is what the public one leaves: 2097152 - 50000 = 2047152 sectors.
    EXPECT_EQ(capacitySectors(0), 8192u * 256 - 50000);
    ASSERT_EQ(change("mhvt", "").status, 0);
    EXPECT_EQ(status(), proto::kPasswordNone);
    EXPECT_EQ(capacitySectors(0), 50000u);
}

// While the password is open, LUN 0 addresses the private area, so its sector 0 is flash sector
// 50000. The vendor read takes flash addresses and finds the byte there.
TEST_F(Password, PrivateAreaLiesBehindThePublicOne) {
    plugWithInfo(infoPage(0x08, 50000));
    ASSERT_EQ(change("", "mhvt").status, 0);
    ASSERT_EQ(out(transferCdb(true, 0, 1), Bytes(512, 0x77)).status, 0);
    Bytes flash(512);
    ASSERT_EQ(in(vendorTransferCdb(false, 50000, 1), flash).status, 0);
    EXPECT_EQ(flash[0], 0x77);
}

TEST_F(Password, ReplugClosesThePrivateAreaAndOperationOneForgetsIt) {
    ASSERT_EQ(change("", "mhvt").status, 0);
    drive->replug();
    EXPECT_EQ(status(), proto::kPasswordClosed);
    // The reply carries the state after the operation, so the same command that forgets the closed
    // password already reports none.
    EXPECT_EQ(status(proto::kDiskStatusClearUnopened), proto::kPasswordNone);
}

TEST_F(Password, OperationOneLeavesAnOpenPasswordAlone) {
    ASSERT_EQ(change("", "mhvt").status, 0);
    EXPECT_EQ(status(proto::kDiskStatusClearUnopened), proto::kPasswordOpen);
}

TEST_F(Password, WrongOrMissingPasswordsAreRefused) {
    EXPECT_EQ(change("", "").status, 2) << "no password to set";
    ASSERT_EQ(change("", "mhvt").status, 0);
    // A wrong current password gives additional sense 0x26 and leaves the state open, so a failed
    // attempt does not lock the drive.
    auto wrong = change("other", "");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.sense[12], 0x26);
    EXPECT_EQ(status(), proto::kPasswordOpen);
}

TEST_F(Password, UnconfirmedChangeIsRefused) {
    // The confirmation word at byte 3 is left out here; everything else would set the password x.
    Bytes cdb = cdb12({proto::kOpSetPassword, 0, proto::kPasswordOperationChange});
    Bytes record(512, 0);
    record[16] = 'x';
    EXPECT_EQ(out(cdb, record).status, 2);
    EXPECT_EQ(status(), proto::kPasswordNone);
}

// The size given by the status command is remembered across the plug and used when the INFO page
// brings no public size of its own.
TEST_F(Password, ConfiguredSizeSplitsASecureModeWithoutPageSize) {
    EXPECT_EQ(status(proto::kDiskStatusConfigureSize, 40000), proto::kPasswordNone);
    plugWithInfo(infoPage(0x08));
    EXPECT_EQ(capacitySectors(0), 40000u);
}

TEST_F(Password, Vendor0DWithItsGuardIsAccepted) {
    // Byte 4 is 0 here instead of the select value that status() sends. The guard in byte 10 then
    // decides, as clearing it alone turns the accepted command into a refused one.
    Bytes cdb = cdb12({proto::kOpDiskStatus, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, proto::kVendor0DGuard, 255});
    Bytes data(8);
    EXPECT_EQ(in(cdb, data).status, 0);
    cdb[10] = 0;
    EXPECT_EQ(in(cdb, data).status, 2);
}

}  // namespace
}  // namespace emutest
