/*
 * Checks how a drive comes back after a plug: which LUNs it shows, how large they are, and what
 * happens to commands and listeners of the time before. The table-driven test writes an INFO page,
 * replugs, and compares each LUN with the expected kind and capacity. The other tests cover a
 * drive without that page, the moment the page takes effect, plug ids that have expired, and the
 * notices for eject, replug and pull.
 */
#include "tests/emulator/drive_fixture.h"

namespace emutest {
namespace {

constexpr uint32_t kFlash = 8192 * 256;

// One INFO page and the LUNs it should lead to. The position in kinds and capacities is the LUN
// number, so both lists need the same length.
struct SplitCase {
    uint8_t mode;
    uint32_t publicSize;
    uint32_t hidden;
    std::vector<emu::LunKind> kinds;
    std::vector<uint32_t> capacities;   // sectors
};

class Replug : public DriveTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Replug, LunSplitFollowsTheModeWrittenInInfo) {
    const SplitCase& c = GetParam();
    plugWithInfo(infoPage(c.mode, c.publicSize, c.hidden));
    // Stops here when the number of LUNs is wrong, since the loop dereferences the identity of
    // each expected LUN.
    ASSERT_EQ(drive->presentLuns().size(), c.kinds.size());
    for (uint8_t lun = 0; lun < c.kinds.size(); ++lun) {
        EXPECT_EQ(drive->identity(lun)->kind, c.kinds[lun]) << int(lun);
        EXPECT_EQ(capacitySectors(lun), c.capacities[lun]) << int(lun);
        Bytes block(528);
        ASSERT_EQ(in(readPageCdb(""), block, lun).status, 0);
        EXPECT_EQ(block[proto::info::kLun], lun);
        EXPECT_EQ(block[proto::info::kDeviceMode], c.mode);
    }
}

using K = emu::LunKind;
// In modes 0x04 and 0x07 the given size goes to LUN 1 and LUN 0 gets the rest; 0x15 and 0x0E give
// it to LUN 0. Hidden sectors are taken off the larger part: 2097152 - 100000 - 2048 = 1995104.
// Mode 0x0E shows only 32768 of its 65536 sectors, yet LUN 1 is no larger for it. Mode 0x08 shows
// one area at a time, and a size of 0 in mode 0x15 falls back to the default.
INSTANTIATE_TEST_SUITE_P(
    Modes, Replug,
    ::testing::Values(SplitCase{0xFF, 0, 0, {K::kRemovable}, {kFlash}},
                      SplitCase{0x03, 0, 4096, {K::kRemovable}, {kFlash - 4096}},
                      SplitCase{0x04, 2880, 0, {K::kRemovable, K::kFloppy}, {kFlash - 2880, 2880}},
                      SplitCase{0x07, 100000, 2048, {K::kRemovable, K::kRemovable},
                                {kFlash - 100000 - 2048, 100000}},
                      SplitCase{0x15, 65536, 0, {K::kCdRom, K::kRemovable}, {65536, kFlash - 65536}},
                      SplitCase{0x0E, 65536, 0, {K::kCdRom, K::kRemovable}, {32768, kFlash - 65536}},
                      SplitCase{0x08, 50000, 0, {K::kRemovable}, {50000}},
                      SplitCase{0x15, 0, 0, {K::kCdRom, K::kRemovable},
                                {emu::kDefaultFirstArea, kFlash - emu::kDefaultFirstArea}}));

TEST_F(DriveTest, ReplugWithoutInfoKeepsTheFactoryLayout) {
    drive->replug();
    ASSERT_EQ(drive->presentLuns().size(), 1u);
    EXPECT_EQ(capacitySectors(0), kFlash);
}

TEST_F(DriveTest, InfoWrittenTakesEffectOnlyAtTheNextPlug) {
    ASSERT_EQ(out(writePageCdb(proto::kWriteInfoPage), infoPage(0x15, 8192)).status, 0);
    EXPECT_EQ(drive->presentLuns().size(), 1u);
    drive->replug();
    EXPECT_EQ(drive->presentLuns().size(), 2u);
}

TEST_F(DriveTest, CommandsOfAnEarlierPlugFail) {
    // Each command names the plug it was meant for. After a replug the old id fails as a missing
    // device, so a late command cannot reach the newly split LUNs.
    uint64_t before = drive->plugId();
    drive->replug();
    Bytes cdb(6, 0);
    plat::storage::Command c{cdb.data(), 6, plat::storage::kNoData, nullptr, 0, 10};
    EXPECT_EQ(drive->execute(0, before, c).transportError, plat::storage::kErrorNoDevice);
    EXPECT_EQ(drive->execute(0, drive->plugId(), c).transportError, 0);
}

TEST_F(DriveTest, PresenceListenerHearsEjectPullAndReplug) {
    int calls = 0;
    // The listener gets the index of the drive and is called once per event. A replug counts as
    // one event although the drive goes away and comes back.
    drive->setPresenceListener([&](int index) {
        EXPECT_EQ(index, 0);
        ++calls;
    });
    none(cdb12({proto::kOpStartStopUnit, 0, 0, 0, proto::kStartStopEject}));
    EXPECT_EQ(calls, 1);
    drive->replug();
    EXPECT_EQ(calls, 2);
    drive->pull();
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(drive->attached());
    EXPECT_TRUE(drive->presentLuns().empty());
}

}  // namespace
}  // namespace emutest
