// A fault on one drive of sixteen in each step of a production Start: that drive alone fails,
// with the error of the step, and the run ends.
#include <gtest/gtest.h>

#include "app/records/globals.h"
#include "tests/integration/engine/support/fault_matrix.h"
#include "tests/integration/engine/support/temp_folder.h"

namespace {

using namespace integration;
using emu::FaultKind;

constexpr uint8_t kRead10 = 0x28, kWrite10 = 0x2A;

TEST(ProductionFaultMatrix, TheFaultyDriveAloneFailsWithItsStepsError) {
    const StepFault rows[] = {
        {"read/write test: drive pulled", WORK_TEST, {Strike(FaultKind::kPull, kRead10, {}, 20, 1)}, 3144},
        {"read/write test: every write refused", WORK_TEST, {Strike(FaultKind::kStatus, kWrite10)}, 3170},
        {"read/write test: flipped bit on read", WORK_TEST, {Strike(FaultKind::kFlipBits, kRead10)}, 3172},
        {"read/write test: writes fail in transport", WORK_TEST, {Strike(FaultKind::kTransport, kWrite10, {}, 3)}, 3170},
    };
    for (const StepFault& row : rows) {
        TempFolder folder;
        CopySamples(folder.path());
        StartRun run(folder.path(), kMatrixDrives);
        ExpectOnlyTheFaultyDriveFails(run, "production.ini", row);
    }
}

}  // namespace
