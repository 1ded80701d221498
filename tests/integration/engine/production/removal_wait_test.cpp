// A drive that refuses to eject keeps its slot waiting until the operator pulls it; then the
// phase ends like any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

constexpr int kDrives = 16;
constexpr int kStuckDrive = 3;
constexpr uint8_t kStartStopUnit = 0x1B;

// True once the drive's log holds an eject command that ended with a non-zero status, so the
// refusal has really happened and is not just armed.
bool EjectRefused(emu::Drive& drive) {
    const auto log = drive.log();
    return std::any_of(log.begin(), log.end(), [](const emu::LogEntry& e) {
        return e.cdb[0] == kStartStopUnit && e.status != 0;
    });
}

int ResetBoxes(const StartRun& run) {
    int reset = 0;
    for (int slot = 0; slot < 16; ++slot) reset += run.box(slot).resetAfterRemoval();
    return reset;
}

TEST(RemovalWait, ADriveThatDoesNotEjectIsAwaitedUntilItIsPulled) {
    txktest::TempFolder folder;
    CopySamples(folder.path());
    StartRun run(folder.path(), kDrives);
    std::thread operatorHand;
    std::atomic<bool> stillWaiting{false};
    // The fault is armed only when the test phase is about to begin, so the preformat runs without
    // it.
    run.beforePhase = [&](int workType) {
        if (workType != WORK_TEST) return;
        emu::Fault refuse;
        refuse.opcode = kStartStopUnit;
        refuse.times = 0;
        run.drive(kStuckDrive).addFault(refuse);
        // The operator waits until every other drive is gone; the stuck one must still hold its
        // slot then.
        operatorHand = std::thread([&] {
            // Waits for both the refusal and 15 reset boxes of 16.
            while (!EjectRefused(run.drive(kStuckDrive)) || ResetBoxes(run) < kDrives - 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Counted again before the pull: 15 means the stuck slot still holds, while 16 would
            // mean it was released with its drive still plugged in.
            stillWaiting = ResetBoxes(run) == kDrives - 1;
            run.drive(kStuckDrive).pull();
        });
    };
    const StartOutcome outcome = run.start("production.ini");
    // Joined ahead of the first ASSERT, since an early return would destroy a joinable thread and
    // terminate the program; it also makes stillWaiting final.
    operatorHand.join();
    EXPECT_TRUE(stillWaiting) << "the slot of the drive that did not eject waits for its removal";
    ASSERT_EQ(outcome.stop, "");
    const PhaseRecord& test = outcome.phases.back();
    ASSERT_EQ(test.jobs, kDrives);
    for (int slot = 0; slot < 16; ++slot) {
        if (!test.queued[slot]) continue;
        EXPECT_EQ(test.result[slot].back, kGreen) << "slot " << slot << ": " << test.result[slot].boxText;
        EXPECT_TRUE(test.reset[slot]) << "slot " << slot;
    }
    // Preformat and test both count, so 16 drives give 32, the stuck one included.
    EXPECT_EQ(run.counters().Good, 2 * kDrives);
}

}  // namespace
