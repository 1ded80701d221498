#include "tests/integration/engine/support/fault_matrix.h"

#include <gtest/gtest.h>

#include "app/records/globals.h"
#include "engine/report_codes.h"

namespace integration {

namespace {

// Jobs of these phases show, count and log a result; a lock-test job hands its result on to the
// unlock job of the same slot.
bool CountsItsJobs(int workType) { return workType != WORK_LOCK_TEST; }
bool LogsItsJobs(int workType) { return workType == WORK_TEST || workType == WORK_UNLOCK_TEST; }

void ExpectFailedWithTheStepsError(const PhaseRecord& phase, const StepFault& row) {
    int failed = 0;
    for (int slot = 0; slot < 16; ++slot) {
        if (!phase.queued[slot]) continue;
        const Shown& shown = phase.result[slot];
        if (shown.back != kRed) {
            EXPECT_NE(shown.back, kBlue) << "slot " << slot << ": " << shown.boxText;
            continue;
        }
        ++failed;
        const uint16_t error = SlotTable.Slots[slot].ErrCode;
        EXPECT_EQ(error, row.error) << "slot " << slot << ": " << shown.boxText;
        const int code = GetErrorCode(error);
        EXPECT_NE(code, 0) << "slot " << slot;
        EXPECT_NE(code, 0xFEED) << "slot " << slot << ": error " << error << " has no report code of its own";
    }
    EXPECT_EQ(failed, 1) << "phase " << phase.workType;
}

void ExpectEveryOtherPhasePasses(const StartOutcome& outcome, const StepFault& row) {
    for (const PhaseRecord& phase : outcome.phases) {
        if (phase.workType == row.workType || !CountsItsJobs(phase.workType)) continue;
        for (int slot = 0; slot < 16; ++slot) {
            if (!phase.queued[slot]) continue;
            EXPECT_NE(phase.result[slot].back, kRed)
                << "phase " << phase.workType << ", slot " << slot << ": " << phase.result[slot].boxText;
        }
    }
}

// The last phase ejects every drive, failed or not, and waits until it is gone.
void ExpectEveryDriveWentAway(const PhaseRecord& phase) {
    for (int slot = 0; slot < 16; ++slot)
        if (phase.queued[slot]) EXPECT_TRUE(phase.reset[slot]) << "slot " << slot << " was ejected and is gone";
}

int FailedSlots(const PhaseRecord& phase) {
    int failed = 0;
    for (int slot = 0; slot < 16; ++slot) failed += phase.queued[slot] && phase.result[slot].back == kRed;
    return failed;
}

// Good + Bad is the number of jobs that showed a result, each failed one once; the logs hold one
// line per logged job, each failed one with "Fail (".
void ExpectEveryJobCountedAndLoggedOnce(const StartRun& run, const StartOutcome& outcome) {
    int counted = 0, countedFailed = 0, logged = 0, loggedFailed = 0;
    for (const PhaseRecord& phase : outcome.phases) {
        if (CountsItsJobs(phase.workType)) {
            counted += phase.jobs;
            countedFailed += FailedSlots(phase);
        }
        if (LogsItsJobs(phase.workType)) {
            logged += phase.jobs;
            loggedFailed += FailedSlots(phase);
        }
    }
    const TResultCounters counters = run.counters();
    EXPECT_EQ(counters.Good + counters.Bad, counted);
    EXPECT_EQ(counters.Bad, countedFailed);
    const std::vector<std::string> lines = run.logLines();
    EXPECT_EQ(lines.size(), static_cast<size_t>(logged));
    int failLines = 0;
    for (const std::string& line : lines) failLines += line.find("Status: Fail (") != std::string::npos;
    EXPECT_EQ(failLines, loggedFailed);
}

}  // namespace

emu::Fault Strike(emu::FaultKind kind, uint8_t opcode, std::optional<uint8_t> subcode, int nth, int times) {
    emu::Fault fault;
    fault.kind = kind;
    fault.opcode = opcode;
    fault.subcode = subcode;
    fault.nth = nth;
    fault.times = times;
    return fault;
}

void ExpectOnlyTheFaultyDriveFails(StartRun& run, const std::string& parameterFile, const StepFault& row) {
    SCOPED_TRACE(row.step);
    run.beforePhase = [&](int workType) {
        if (workType != row.workType) return;
        for (const emu::Fault& fault : row.faults) run.drive(kFaultyDrive).addFault(fault);
    };
    const StartOutcome outcome = run.start(parameterFile);
    ASSERT_EQ(outcome.stop, "");
    bool met = false;
    for (const PhaseRecord& phase : outcome.phases) {
        if (phase.workType != row.workType) continue;
        met = true;
        EXPECT_EQ(phase.jobs, run.driveCount());
        ExpectFailedWithTheStepsError(phase, row);
    }
    EXPECT_TRUE(met) << "the Start had no phase " << row.workType;
    ExpectEveryOtherPhasePasses(outcome, row);
    if (!outcome.phases.empty()) ExpectEveryDriveWentAway(outcome.phases.back());
    ExpectEveryJobCountedAndLoggedOnce(run, outcome);
}

}  // namespace integration
