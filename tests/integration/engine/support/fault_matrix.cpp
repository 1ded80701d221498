#include "tests/integration/engine/support/fault_matrix.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "records/globals.h"
#include "engine/sequencer/report_codes.h"

namespace integration {

namespace {

// Whether the jobs of phase i show, count and log their result. The test job of a run with the
// lock test and the lock job hand theirs on to the unlock job of the same slot, which shows it.
bool ShowsItsJobs(const StartOutcome& outcome, size_t i) {
    const int workType = outcome.phases[i].workType;
    if (workType == WORK_LOCK_TEST) return false;
    if (workType != WORK_TEST) return true;
    for (size_t later = i + 1; later < outcome.phases.size(); ++later)
        if (outcome.phases[later].workType == WORK_UNLOCK_TEST) return false;
    return true;
}
bool LogsItsJobs(const StartOutcome& outcome, size_t i) {
    return ShowsItsJobs(outcome, i) && outcome.phases[i].workType != WORK_PREFORMAT;
}

// The two bytes of the report code as the slot box shows them.
std::string ReportCodeText(uint16_t error) {
    const int code = GetErrorCode(error);
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", (code >> 8) & 0xFF, code & 0xFF);
    return text;
}

// The report file holds the slot's drive letter with the row's report code.
void ExpectReported(const StartRun& run, int slot, const StepFault& row) {
    const std::string head = std::string(1, static_cast<char>(SlotTable.Slots[slot].DriveLetters[0])) + ": " +
                             ReportCodeText(row.error) + " ";
    bool reported = false;
    for (const std::string& line : run.reportLines()) reported |= line.rfind(head, 0) == 0;
    EXPECT_TRUE(reported) << "slot " << slot << ": the report has no line \"" << head << "...\"";
}

// The phase is the one that shows the row's result: exactly one slot is red, with the row's
// report code. Returns that slot, or -1.
int ExpectFailedWithTheStepsError(const PhaseRecord& phase, const StepFault& row, bool lastError) {
    int failed = 0, faultySlot = -1;
    for (int slot = 0; slot < 16; ++slot) {
        if (!phase.queued[slot]) continue;
        const Shown& shown = phase.result[slot];
        if (shown.back != kRed) {
            EXPECT_NE(shown.back, kBlue) << "slot " << slot << ": " << shown.boxText;
            continue;
        }
        ++failed;
        faultySlot = slot;
        EXPECT_NE(shown.boxText.find("\r\n" + ReportCodeText(row.error)), std::string::npos)
            << "slot " << slot << " shows the report code of error " << row.error << ": " << shown.boxText;
        // The slot record keeps the error of the last phase only.
        if (lastError) {
            EXPECT_EQ(SlotTable.Slots[slot].ErrCode, row.error) << "slot " << slot << ": " << shown.boxText;
            if (row.result != 0) {
                EXPECT_EQ(SlotTable.Slots[slot].WorkResult, row.result)
                    << "slot " << slot << ": 0x" << std::hex << SlotTable.Slots[slot].WorkResult;
            }
        }
        const int code = GetErrorCode(row.error);
        EXPECT_NE(code, 0) << "slot " << slot;
        EXPECT_NE(code, 0xFEED) << "slot " << slot << ": error " << row.error << " has no report code of its own";
    }
    EXPECT_EQ(failed, 1) << "phase " << phase.workType;
    return failed == 1 ? faultySlot : -1;
}

// Every other phase that shows its results passes on every drive; with failsLaterPhases the
// faulty slot fails the later ones with the row's error.
void ExpectEveryOtherPhasePasses(const StartOutcome& outcome, size_t resultPhase, int faultySlot,
                                 const StepFault& row) {
    for (size_t i = 0; i < outcome.phases.size(); ++i) {
        if (i == resultPhase || !ShowsItsJobs(outcome, i)) continue;
        const PhaseRecord& phase = outcome.phases[i];
        for (int slot = 0; slot < 16; ++slot) {
            if (!phase.queued[slot]) continue;
            const Shown& shown = phase.result[slot];
            if (row.failsLaterPhases && i > resultPhase && slot == faultySlot) {
                EXPECT_EQ(shown.back, kRed) << "phase " << phase.workType << ", slot " << slot << ": " << shown.boxText;
                EXPECT_NE(shown.boxText.find("\r\n" + ReportCodeText(row.error)), std::string::npos)
                    << "phase " << phase.workType << ", slot " << slot << ": " << shown.boxText;
                continue;
            }
            EXPECT_NE(shown.back, kRed) << "phase " << phase.workType << ", slot " << slot << ": " << shown.boxText;
        }
    }
}

// The last phase ejects every drive, failed or not, and waits until it is gone.
void ExpectEveryDriveWentAway(const PhaseRecord& phase) {
    for (int slot = 0; slot < 16; ++slot) {
        if (phase.queued[slot]) {
            EXPECT_TRUE(phase.reset[slot]) << "slot " << slot << " was ejected and is gone";
        }
    }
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
    for (size_t i = 0; i < outcome.phases.size(); ++i) {
        const PhaseRecord& phase = outcome.phases[i];
        if (ShowsItsJobs(outcome, i)) {
            counted += phase.jobs;
            countedFailed += FailedSlots(phase);
        }
        if (LogsItsJobs(outcome, i)) {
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

std::string TestNameOf(const char* step) {
    std::string name;
    for (const char* c = step; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

void ExpectOnlyTheFaultyDriveFails(StartRun& run, const std::string& parameterFile, const StepFault& row) {
    SCOPED_TRACE(row.step);
    run.beforePhase = [&](int workType) {
        if (workType != row.workType) return;
        if (row.prepare) row.prepare(run.drive(kFaultyDrive));
        for (const emu::Fault& fault : row.faults) run.drive(kFaultyDrive).addFault(fault);
    };
    const StartOutcome outcome = run.start(parameterFile);
    ASSERT_EQ(outcome.stop, "");
    size_t faultPhase = outcome.phases.size();
    for (size_t i = 0; i < outcome.phases.size(); ++i)
        if (outcome.phases[i].workType == row.workType) faultPhase = i;
    ASSERT_LT(faultPhase, outcome.phases.size()) << "the Start had no phase " << row.workType;
    EXPECT_EQ(outcome.phases[faultPhase].jobs, run.driveCount());
    size_t resultPhase = faultPhase;
    while (resultPhase < outcome.phases.size() && !ShowsItsJobs(outcome, resultPhase)) ++resultPhase;
    ASSERT_LT(resultPhase, outcome.phases.size()) << "no phase showed the result of phase " << row.workType;
    bool lastShown = true;
    for (size_t i = resultPhase + 1; i < outcome.phases.size(); ++i) lastShown &= !ShowsItsJobs(outcome, i);
    const int faultySlot =
        ExpectFailedWithTheStepsError(outcome.phases[resultPhase], row, lastShown || row.failsLaterPhases);
    if (row.result != 0 && faultySlot >= 0) ExpectReported(run, faultySlot, row);
    ExpectEveryOtherPhasePasses(outcome, resultPhase, faultySlot, row);
    ExpectEveryDriveWentAway(outcome.phases.back());
    ExpectEveryJobCountedAndLoggedOnce(run, outcome);
}

}  // namespace integration
