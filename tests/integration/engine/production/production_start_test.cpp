// Whole production Starts on emulated drives: the preformat phase, the operator's replug when the
// drives need one, the test phase, on one, two and sixteen drives at once.
#include <gtest/gtest.h>

#include <string>

#include "device/protocol.h"
#include "tests/integration/engine/support/phase_checks.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

TEST(ProductionStart, PreformatsAndBuildsEveryDrive) {
    for (int drives : {1, 2, 16}) {
        SCOPED_TRACE(std::to_string(drives) + " drives");
        txktest::TempFolder folder;
        CopySamples(folder.path());
        StartRun run(folder.path(), drives);
        const StartOutcome outcome = run.start("production.ini");
        ExpectPreformatThenTest(outcome, drives);
        EXPECT_FALSE(outcome.replugAsked) << "factory-new drives have no INFO page, so need no replug";
        // A preformat pass and the test pass of the same drive both count.
        EXPECT_EQ(run.counters().Good, 2 * drives);
        EXPECT_EQ(run.counters().Bad, 0);
        EXPECT_EQ(run.infoList().counter("Good:"), 2 * drives);
        EXPECT_EQ(run.infoList().counter("Bad:"), 0);
        const auto lines = run.logLines();
        EXPECT_EQ(lines.size(), static_cast<size_t>(drives)) << "one line per test job, none for the preformat";
        for (const std::string& line : lines) EXPECT_NE(line.find("Status: PASS\r"), std::string::npos) << line;
    }
}

// The real-drive backend carries a whole Start: its sysfs search, node checks, locks and SG_IO
// requests, with the sixteen drives answering below the ioctl.
TEST(ProductionStart, SixteenDrivesPassThroughTheRealDriveBackend) {
    constexpr int kDrives = 16;
    txktest::TempFolder folder;
    CopySamples(folder.path());
    StartRun run(folder.path(), kDrives, {}, Devices::kSg);
    ExpectPreformatThenTest(run.start("production.ini"), kDrives);
    for (int n = 0; n < kDrives; ++n)
        EXPECT_GT(run.sgDrives()->carried(n), 0) << "drive " << n << " never met an SG_IO request";
    EXPECT_EQ(run.counters().Good, 2 * kDrives);
    EXPECT_EQ(run.counters().Bad, 0);
    const auto lines = run.logLines();
    EXPECT_EQ(lines.size(), static_cast<size_t>(kDrives));
    for (const std::string& line : lines) EXPECT_NE(line.find("Status: PASS\r"), std::string::npos) << line;
}

// A drive whose INFO page shows another mode must be plugged in again after its preformat; the
// test phase then runs on the slots of the new search.
TEST(ProductionStart, ADriveBuiltInAnotherModeIsRepluggedAfterThePreformat) {
    txktest::TempFolder folder;
    CopySamples(folder.path());
    StartRun run(folder.path(), 2);
    ExpectPreformatThenTest(run.start("production.ini"), 2);
    run.drive(1).adjust([](emu::DriveState& state) { state.pages[proto::kPageInfo][proto::info::kMode] = 4; });
    run.plugAll();
    int replugs = 0;
    run.onReplugPrompt = [&] {
        ++replugs;
        run.plugAll();
    };
    const StartOutcome outcome = run.start("production.ini");
    EXPECT_TRUE(outcome.replugAsked);
    EXPECT_EQ(replugs, 1);
    ExpectPreformatThenTest(outcome, 2);
    EXPECT_EQ(run.counters().Good, 8);
}

// Samsung flash on early firmware asks for a replug after its preformat: the operator replugs all
// sixteen drives and the search after the replug finds every one again in a slot of its own.
// Through the real-drive backend the replugged drives come back as new disk nodes on the same
// USB ports.
TEST(ProductionStart, SixteenDrivesThatAskForAReplugAreFoundAgainOnePerSlot) {
    constexpr int kDrives = 16;
    for (Devices devices : {Devices::kEmulator, Devices::kSg}) {
        SCOPED_TRACE(devices == Devices::kSg ? "real-drive backend" : "emulator backend");
        txktest::TempFolder folder;
        CopySamples(folder.path());
        StartRun run(folder.path(), kDrives, {}, devices);
        for (int n = 0; n < kDrives; ++n) {
            run.drive(n).adjust([](emu::DriveState& state) {
                state.infoBlock[396] = 0x52;  // cell type 5
                state.infoBlock[149] = 0x05;  // firmware 1.5
            });
        }
        run.plugAll();
        const StartOutcome outcome = run.start("production.ini");
        EXPECT_TRUE(outcome.replugAsked);
        ExpectPreformatThenTest(outcome, kDrives);
        EXPECT_EQ(run.counters().Good, 2 * kDrives);
    }
}

}  // namespace
