// The lock test after the production test: the operator flips every drive's write-protect switch
// before the lock jobs and back before the unlock jobs, which show, count, log and eject. A drive
// whose switch the operator misses fails.
#include <gtest/gtest.h>

#include <string>

#include "records/globals.h"
#include "engine/sequencer/report_codes.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

constexpr int kDrives = 2;

struct LockCase {
    const char* what;
    int leftOpen;    // the drive whose switch the operator does not lock; -1 none
    int leftLocked;  // the drive whose switch the operator does not unlock; -1 none
    int failures;
};

TEST(LockTest, OnlyADriveWhoseSwitchWasFlippedBothWaysPasses) {
    const LockCase cases[] = {
        {"every switch flipped", -1, -1, 0},
        {"the switch of drive 1 left open", 1, -1, 1},
        {"the switch of drive 0 left locked", -1, 0, 1},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.what);
        txktest::TempFolder folder;
        CopySamples(folder.path());
        StartRun run(folder.path(), kDrives);
        SetKey(folder.path(), "production.ini", "TestItemOption", "Do HW Lock test", "1");
        run.onLockPrompt = [&] {
            for (int n = 0; n < kDrives; ++n)
                if (n != c.leftOpen) run.drive(n).setWriteProtect(true);
        };
        run.onUnlockPrompt = [&] {
            for (int n = 0; n < kDrives; ++n)
                if (n != c.leftLocked) run.drive(n).setWriteProtect(false);
        };
        const StartOutcome outcome = run.start("production.ini");
        ASSERT_EQ(outcome.stop, "");
        ASSERT_EQ(outcome.phases.size(), 4u);
        const PhaseRecord& test = outcome.phases[1];
        const PhaseRecord& lock = outcome.phases[2];
        const PhaseRecord& unlock = outcome.phases[3];
        EXPECT_EQ(test.workType, WORK_TEST);
        EXPECT_EQ(lock.workType, WORK_LOCK_TEST);
        EXPECT_EQ(unlock.workType, WORK_UNLOCK_TEST);
        int failed = 0;
        for (int slot = 0; slot < 16; ++slot) {
            if (!unlock.queued[slot]) continue;
            EXPECT_NE(test.result[slot].boxText.find("Testing..."), std::string::npos) << "the test job shows no result";
            EXPECT_FALSE(test.reset[slot]) << "nor ejects";
            EXPECT_NE(lock.result[slot].boxText.find("LockTest..."), std::string::npos);
            EXPECT_FALSE(lock.reset[slot]);
            EXPECT_TRUE(unlock.reset[slot]) << "the unlock job ejects";
            if (unlock.result[slot].back == kRed) {
                ++failed;
                EXPECT_NE(GetErrorCode(SlotTable.Slots[slot].ErrCode), 0) << unlock.result[slot].boxText;
            } else {
                EXPECT_EQ(unlock.result[slot].back, kGreen) << unlock.result[slot].boxText;
            }
        }
        EXPECT_EQ(failed, c.failures);
        EXPECT_EQ(run.counters().Good, kDrives + kDrives - c.failures) << "the preformat and the unlock jobs count";
        EXPECT_EQ(run.counters().Bad, c.failures);
        EXPECT_EQ(run.logLines().size(), static_cast<size_t>(kDrives));
    }
}

}  // namespace
