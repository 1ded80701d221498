// A fault matrix: each row is a step of a sequence and the faults one drive of sixteen meets
// while that step runs. The Start must fail that drive alone, with the error of the step, count
// and log every job once, and come to its end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/fault_plan.h"
#include "tests/integration/engine/support/start_run.h"

namespace integration {

inline constexpr int kMatrixDrives = 16;
inline constexpr int kFaultyDrive = 5;

struct StepFault {
    const char* step;
    int workType;                   // the phase whose jobs meet the faults
    std::vector<emu::Fault> faults;
    uint16_t error;                 // the error number the faulty slot ends with
    // The faulty drive fails every later phase that shows a result too, with the same error (a
    // drive whose preformat failed is not tested as if it had been preformatted). By default the
    // later phases pass on every drive.
    bool failsLaterPhases = false;
    // Changes the faulty drive just before its phase, when the faults are armed (a password left
    // on the drive, a page the step must find): the state the step is to meet.
    std::function<void(emu::Drive&)> prepare = {};
    // The job's result the faulty slot ends with (TestItem << 8 | the failing step's number), and
    // the line of its drive in the report file, with the report code; 0 checks neither.
    int result = 0;
};

// A fault on the commands with this operation code (and sub-operation, CDB byte 1): the nth
// matching one and times - 1 more (0: every one from the nth).
emu::Fault Strike(emu::FaultKind kind, uint8_t opcode, std::optional<uint8_t> subcode = {}, int nth = 1,
                  int times = 0);

// A row's step as a test name: its letters and digits, each run of other characters one '_'.
std::string TestNameOf(const char* step);

// Arms row's faults on kFaultyDrive before its phase, runs one Start with parameterFile and
// checks the rules of the matrix with gtest expectations. A phase whose jobs hand their result on
// (the test phase and the lock phase of a run with the lock test) is judged by the phase that
// shows it, the unlock phase.
void ExpectOnlyTheFaultyDriveFails(StartRun& run, const std::string& parameterFile, const StepFault& row);

}  // namespace integration
