// The lock test after a QC test: the unlock jobs show, count and log as QC jobs.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/engine/support/produce.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

constexpr int kDrives = 2;

TEST(QcLockTest, CountsAndLogsInTheQcFiles) {
    txktest::TempFolder folder;
    CopySamples(folder.path());
    ASSERT_EQ(Produce(folder.path(), kDrives), 0);
    // Has to be in the file before the Start below, whose third phase is expected to be the unlock
    // one.
    SetKey(folder.path(), "qc.ini", "TestItemOption", "Do HW Lock test", "1");
    StartRun run(folder.path(), kDrives);
    const StartOutcome outcome = run.start("qc.ini");
    ASSERT_EQ(outcome.stop, "");
    // Asserted rather than expected, because phases[2] below would be read out of bounds after a
    // shorter run.
    ASSERT_EQ(outcome.phases.size(), 3u);
    const PhaseRecord& unlock = outcome.phases[2];
    EXPECT_EQ(unlock.workType, WORK_UNLOCK_TEST);
    for (int slot = 0; slot < 16; ++slot) {
        if (!unlock.queued[slot]) continue;
        EXPECT_EQ(unlock.result[slot].back, kGreen) << "slot " << slot << ": " << unlock.result[slot].boxText;
        EXPECT_TRUE(unlock.reset[slot]);
    }
    // Three phases ran, yet the total is 2 and not 6: each drive counts once, and likewise leaves
    // one log line.
    EXPECT_EQ(run.counters().Good, kDrives);
    EXPECT_EQ(run.logLines().size(), static_cast<size_t>(kDrives));
}

}  // namespace
