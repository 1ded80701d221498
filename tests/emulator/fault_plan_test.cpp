/*
 * Plans faults on an emulated drive and checks what the host sees and what the drive keeps. A test
 * builds a fault with on(), fills in the fields its kind needs and gives it to addFault();
 * commands that match then count towards it. The checks look at the reply as well as at the buffer
 * or a later read, since a fault must not leave more behind than planned.
 */
#include "tests/emulator/drive_fixture.h"

namespace emutest {
namespace {

using Faults = DriveTest;

// nth counts matching commands from 1 and times says how many in a row are struck, with 0 for no
// end. The defaults strike the first match once.
emu::Fault on(uint8_t opcode, emu::FaultKind kind, int nth = 1, int times = 1) {
    emu::Fault f;
    f.kind = kind;
    f.opcode = opcode;
    f.nth = nth;
    f.times = times;
    return f;
}

TEST_F(Faults, StatusStrikesTheNthMatchingCommandOnly) {
    auto f = on(proto::kOpTestUnitReady, emu::FaultKind::kStatus, 2, 2);
    f.status = emu::kStatusBusy;
    drive->addFault(f);
    Bytes inquiry(44);
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i) {
        in(cdb12({proto::kOpInquiry, 0, 0, 0, 44}), inquiry);  // does not match
        // Six zero bytes are a TEST UNIT READY, whose opcode is 0.
        statuses.push_back(none(Bytes(6, 0)).status);
    }
    // With nth 2 and times 2 the second and third matches answer 8 (busy). The inquiries in
    // between do not count, or the strike would come earlier.
    EXPECT_EQ(statuses, (std::vector<int>{0, 8, 8, 0, 0}));
}

TEST_F(Faults, CheckConditionCarriesThePlannedSense) {
    auto f = on(proto::kOpVendor, emu::FaultKind::kStatus);
    // Narrows the match from the vendor opcode to one subcommand. The three sense bytes are key,
    // code and qualifier, which fixed-format sense holds at 2, 12 and 13.
    f.subcode = proto::kSubFlashId;
    f.sense = {0x02, 0x04, 0x01};
    drive->addFault(f);
    Bytes id(512);
    auto r = in(cdb12({proto::kOpVendor, proto::kSubFlashId}), id);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.sense[2], 0x02);
    EXPECT_EQ(r.sense[12], 0x04);
    EXPECT_EQ(r.sense[13], 0x01);
    EXPECT_EQ(id[0], 0) << "the command did not run";
}

TEST_F(Faults, TransportErrorIsPositiveAndRunsNothing) {
    auto f = on(proto::kOpWrite10, emu::FaultKind::kTransport);
    f.transportError = 110;
    drive->addFault(f);
    EXPECT_EQ(out(transferCdb(true, 0, 1), Bytes(512, 9)).transportError, 110);
    // The 0xEE fill shows that the 0 checked below came from the drive: the sector was never
    // written with 9.
    Bytes data(512, 0xEE);
    ASSERT_EQ(in(transferCdb(false, 0, 1), data).transportError, 0);
    EXPECT_EQ(data[0], 0);
}

TEST_F(Faults, ShortReplyLeavesTheRestOfTheBufferAlone) {
    auto f = on(proto::kOpInquiry, emu::FaultKind::kShortReply);
    f.replyBytes = 10;
    drive->addFault(f);
    // Byte 9 is the last one delivered and byte 10 the first left at the fill. The status stays 0,
    // so only the transferred count tells the host that the reply was short.
    Bytes data(44, 0xEE);
    auto r = in(cdb12({proto::kOpInquiry, 0, 0, 0, 44}), data);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.transferred, 10u);
    EXPECT_EQ(data[9], ' ');
    EXPECT_EQ(data[10], 0xEE);
}

TEST_F(Faults, FlippedBitsOnReadLeaveTheFlashIntact) {
    ASSERT_EQ(out(transferCdb(true, 0, 1), Bytes(512, 0x0F)).status, 0);
    auto f = on(proto::kOpRead10, emu::FaultKind::kFlipBits);
    f.flipOffset = 100;
    f.flipMask = 0x81;
    drive->addFault(f);
    Bytes data(512);
    ASSERT_EQ(in(transferCdb(false, 0, 1), data).status, 0);
    // The mask is applied as an exclusive or: 0x0F ^ 0x81 = 0x8E. The second read, past the single
    // strike, shows the stored byte unchanged.
    EXPECT_EQ(data[100], 0x8E);
    EXPECT_EQ(data[99], 0x0F);
    ASSERT_EQ(in(transferCdb(false, 0, 1), data).status, 0);
    EXPECT_EQ(data[100], 0x0F);
}

// The host's buffer of a write is only read: a flip planned on a write changes neither it nor
// what the flash takes.
TEST_F(Faults, FlippedBitsOnWriteTouchNeitherTheHostBufferNorTheFlash) {
    auto f = on(proto::kOpWrite10, emu::FaultKind::kFlipBits);
    f.flipOffset = 100;
    f.flipMask = 0x81;
    drive->addFault(f);
    Bytes data(512, 0x0F);
    // Uses send() because out() passes on a copy, which would hide a change to the host's buffer.
    ASSERT_EQ(send(0, transferCdb(true, 0, 1), plat::storage::kDataOut, data.data(), 512).status, 0);
    EXPECT_EQ(data[100], 0x0F);
    Bytes back(512);
    ASSERT_EQ(in(transferCdb(false, 0, 1), back).status, 0);
    EXPECT_EQ(back, Bytes(512, 0x0F));
}

TEST_F(Faults, PulledMidJobTheDriveVanishesUntilReplug) {
    int changes = 0;
    drive->setPresenceListener([&](int) { ++changes; });
    // The third write is the one that pulls the drive, so the two before it must pass. The
    // listener's count is checked before replug(), while the pull is the only change so far.
    drive->addFault(on(proto::kOpWrite10, emu::FaultKind::kPull, 3));
    Bytes data(512, 1);
    EXPECT_EQ(out(transferCdb(true, 0, 1), data).transportError, 0);
    EXPECT_EQ(out(transferCdb(true, 1, 1), data).transportError, 0);
    EXPECT_EQ(out(transferCdb(true, 2, 1), data).transportError, plat::storage::kErrorNoDevice);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(drive->attached());
    EXPECT_EQ(none(Bytes(6, 0)).transportError, plat::storage::kErrorNoDevice);
    drive->replug();
    EXPECT_EQ(none(Bytes(6, 0)).transportError, 0);
}

TEST_F(Faults, EveryMatchingCommandWhenTimesIsZero) {
    // No status is set, so the fault answers with the default, 2 (check condition). With times 0
    // it never runs out and only clearFaults() ends it.
    drive->addFault(on(proto::kOpTestUnitReady, emu::FaultKind::kStatus, 1, 0));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(none(Bytes(6, 0)).status, 2);
    drive->clearFaults();
    EXPECT_EQ(none(Bytes(6, 0)).status, 0);
}

TEST_F(Faults, LogRecordsEachCommandWithItsAnswer) {
    drive->addFault(on(proto::kOpTestUnitReady, emu::FaultKind::kStatus));
    none(Bytes(6, 0));
    Bytes data(8);
    in(cdb12({proto::kOpReadCapacity10}), data);
    // A copy, in the order the commands were sent. A command that a fault answered is logged like
    // one that ran, with the status the host got.
    auto log = drive->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].cdb[0], proto::kOpTestUnitReady);
    EXPECT_EQ(log[0].cdbLength, 6u);
    EXPECT_EQ(log[0].status, 2);
    EXPECT_EQ(log[1].cdb[0], proto::kOpReadCapacity10);
    EXPECT_EQ(log[1].transferred, 8u);
    drive->clearLog();
    EXPECT_TRUE(drive->log().empty());
}

}  // namespace
}  // namespace emutest
