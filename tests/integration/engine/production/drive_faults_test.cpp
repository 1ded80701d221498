// One drive of sixteen goes wrong during the test phase of a production Start: that drive alone
// fails, with a report code, every other drive passes, and the run ends.
#include <gtest/gtest.h>

#include <string>

#include "app/records/globals.h"
#include "engine/report_codes.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/integration/engine/support/temp_folder.h"

namespace {

using namespace integration;

// Runs one production Start for each fault in a table, each with its own folder and StartRun so
// that no drive state carries over. A hook arms the fault on one drive as the test phase begins,
// after the preformat has passed. The slot results, the counters and the log must then agree on a
// single failure.
constexpr int kDrives = 16;
constexpr int kFaultyDrive = 5;
constexpr uint8_t kRead10 = 0x28, kWrite10 = 0x2A;

// The fault starts at the nth command with this opcode and strikes `times` times, where 0 means no
// end: 20, 1 hits the twentieth command alone, while 3, 0 hits the third and all later ones.
emu::Fault FaultOn(emu::FaultKind kind, uint8_t opcode, int nth, int times) {
    emu::Fault fault;
    fault.kind = kind;
    fault.opcode = opcode;
    fault.nth = nth;
    fault.times = times;
    return fault;
}

struct FaultCase {
    const char* what;
    emu::Fault fault;
};

TEST(DriveFaults, OnlyTheFaultyDriveFailsAndTheRunEnds) {
    const FaultCase cases[] = {
        {"pulled during its read/write test", FaultOn(emu::FaultKind::kPull, kRead10, 20, 1)},
        {"every write refused", FaultOn(emu::FaultKind::kStatus, kWrite10, 1, 0)},
        {"every read returning a flipped bit", FaultOn(emu::FaultKind::kFlipBits, kRead10, 1, 0)},
        {"the writes failing in transport", FaultOn(emu::FaultKind::kTransport, kWrite10, 3, 0)},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        CopySamples(folder.path());
        StartRun run(folder.path(), kDrives);
        run.beforePhase = [&](int workType) {
            // The hook runs before each phase, so without this condition the preformat would meet
            // the fault too.
            if (workType == WORK_TEST) run.drive(kFaultyDrive).addFault(c.fault);
        };
        const StartOutcome outcome = run.start("production.ini");
        ASSERT_EQ(outcome.stop, "");
        const PhaseRecord& test = outcome.phases.back();
        ASSERT_EQ(test.jobs, kDrives);
        int failed = 0;
        for (int slot = 0; slot < 16; ++slot) {
            if (!test.queued[slot]) continue;
            EXPECT_TRUE(test.reset[slot]) << "slot " << slot << " was ejected and is gone";
            // A queued slot that is not red must be green, so a job left in another colour is
            // reported instead of being passed over.
            if (test.result[slot].back != kRed) {
                EXPECT_EQ(test.result[slot].back, kGreen) << "slot " << slot << ": " << test.result[slot].boxText;
                continue;
            }
            ++failed;
            EXPECT_NE(GetErrorCode(SlotTable.Slots[slot].ErrCode), 0) << "slot " << slot;
        }
        EXPECT_EQ(failed, 1);
        // 16 preformat passes and 15 test passes make 31.
        EXPECT_EQ(run.counters().Good, kDrives + kDrives - 1) << "the preformat jobs and the passed tests";
        EXPECT_EQ(run.counters().Bad, 1);
        int failLines = 0;
        for (const std::string& line : run.logLines()) failLines += line.find("Status: Fail (") != std::string::npos;
        EXPECT_EQ(failLines, 1);
        // The log holds one line for each test job, passed or failed, and none for the preformat,
        // so 16 and not 32.
        EXPECT_EQ(run.logLines().size(), static_cast<size_t>(kDrives));
    }
}

}  // namespace
