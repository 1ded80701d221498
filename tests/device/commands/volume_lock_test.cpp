/*
 * Checks how a volume is opened with a lock and released again, and how a drive's media is
 * classed. OpenLockVolume opens, locks and dismounts, and UnlockCloseVolume undoes this with an
 * unlock and a close. The fake drive counts each step and can refuse it through a queue of error
 * codes, where an empty queue means success. The rule behind most tests is that a failed open
 * leaves no handle and that a release closes it whatever happens.
 */
#include "device/volume_lock.h"

#include <gtest/gtest.h>

#include "tests/device/support/device_fixture.h"

namespace {

class VolumeLockTest : public DeviceFixture {};

TEST_F(VolumeLockTest, LocksAndDismountsThenUnlocksAndCloses) {
    DeviceHandle handle;
    ASSERT_EQ(OpenLockVolume(kVolumeByLetter, kLetter, handle), 0);
    EXPECT_TRUE(handle.isOpen());
    EXPECT_EQ(drive().locks, 1);
    EXPECT_EQ(drive().dismounts, 1);
    // A successful open and lock costs 10 ms, and the release adds another 10.
    EXPECT_EQ(slept(), 10u);
    EXPECT_EQ(UnlockCloseVolume(kVolumeByLetter, handle), 0);
    EXPECT_FALSE(handle.isOpen());
    EXPECT_EQ(drive().unlocks, 1);
    EXPECT_EQ(drive().openHandles, 0);
    EXPECT_EQ(slept(), 20u);
}

struct LockCase {
    const char* what;
    std::deque<int> lock, dismount;
    int expected;
    int locks, dismounts;
    uint64_t pausedMs;
};

// Each refused lock costs 300 ms, so one refusal gives 300 + 10 = 310 and two give 600. After two
// refusals the dismount is not tried. A refused dismount is not repeated and returns the same 3 as
// a refused lock.
TEST_F(VolumeLockTest, LockTriesTwiceAndDismountOnce) {
    const LockCase cases[] = {
        {"lock refused once", {16}, {}, 0, 2, 1, 310},
        {"lock refused twice", {16, 16}, {}, 3, 2, 0, 600},
        {"dismount refused", {}, {5}, 3, 1, 1, 0},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The counters belong to the drive and would otherwise carry over from the case before.
        drive().locks = drive().dismounts = 0;
        drive().lockResults = c.lock;
        drive().dismountResults = c.dismount;
        uint64_t before = slept();
        DeviceHandle handle;
        EXPECT_EQ(OpenLockVolume(kVolumeByLetter, kLetter, handle), c.expected);
        EXPECT_EQ(drive().locks, c.locks);
        EXPECT_EQ(drive().dismounts, c.dismounts);
        EXPECT_EQ(slept() - before, c.pausedMs);
        EXPECT_EQ(handle.isOpen(), c.expected == 0);
        EXPECT_EQ(drive().openHandles, c.expected == 0 ? 1 : 0);
        handle.close();
    }
}

TEST_F(VolumeLockTest, RefusalsLeaveNoHandle) {
    // The handle is already open on entry. Even the refusal of the unknown mode 2 must close it,
    // or openHandles would not return to 0.
    DeviceHandle handle = OpenVolume(kLetter);
    EXPECT_EQ(OpenLockVolume(2, kLetter, handle), 1);
    EXPECT_FALSE(handle.isOpen());
    EXPECT_EQ(OpenLockVolume(kVolumeByLetter, 'Q', handle), 2);
    EXPECT_EQ(OpenLockVolume(kVolumeByDrive, 9, handle), 2);
    EXPECT_FALSE(handle.isOpen());
    EXPECT_EQ(drive().openHandles, 0);
}

// By drive number the pair only opens and closes; the lock, dismount and unlock steps are for
// letters.
TEST_F(VolumeLockTest, PhysicalDriveIsNeitherLockedNorUnlocked) {
    DeviceHandle handle;
    ASSERT_EQ(OpenLockVolume(kVolumeByDrive, kDriveNumber, handle), 0);
    EXPECT_TRUE(handle.isOpen());
    EXPECT_EQ(physical().locks + physical().dismounts, 0);
    EXPECT_EQ(UnlockCloseVolume(kVolumeByDrive, handle), 0);
    EXPECT_EQ(physical().unlocks, 0);
    EXPECT_EQ(physical().openHandles, 0);
}

TEST_F(VolumeLockTest, UnlockRefusedTwiceStillCloses) {
    DeviceHandle handle;
    ASSERT_EQ(OpenLockVolume(kVolumeByLetter, kLetter, handle), 0);
    drive().unlockResults = {158, 158};
    uint64_t before = slept();
    // Result 4 reports the unlock that failed twice, 300 ms each, but the handle is closed all the
    // same, so the caller has nothing left to release.
    EXPECT_EQ(UnlockCloseVolume(kVolumeByLetter, handle), 4);
    EXPECT_EQ(drive().unlocks, 2);
    EXPECT_EQ(slept() - before, 600u);
    EXPECT_FALSE(handle.isOpen());
    EXPECT_EQ(drive().openHandles, 0);
}

TEST_F(VolumeLockTest, MediaClassByGeometry) {
    const std::pair<uint32_t, int> cases[] = {
        {plat::storage::kMediaRemovable, 15}, {plat::storage::kMediaFixed, 1},
        {plat::storage::kMediaUnknown, 1},    {1, 0}, {10, 0}, {13, 1},
    };
    for (const auto& [media, expected] : cases) {
        SCOPED_TRACE(media);
        drive().identity.mediaType = media;
        EXPECT_EQ(GetDriveMediaClass(kLetter), expected);
    }
    // A missing drive gives 1, the same class as fixed media, so the result alone cannot tell them
    // apart.
    EXPECT_EQ(GetDriveMediaClass('Q'), 1);
    EXPECT_EQ(drive().openHandles, 0);
}

}  // namespace
