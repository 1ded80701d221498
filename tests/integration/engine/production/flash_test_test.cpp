// The preformat's flash test on sixteen drives at once. The test asks for a flash of another
// maker, which the timing library does not know: the test phase refuses every such drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "records/globals.h"
#include "device/protocol.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

constexpr int kDrives = 16;
constexpr uint8_t kFlashTestMaker = 0x98;
constexpr uint16_t kFlashNotSupported = 3023;

bool FlashTestSent(emu::Drive& drive) {
    const auto log = drive.log();
    return std::any_of(log.begin(), log.end(), [](const emu::LogEntry& e) {
        return e.cdb[0] == proto::kOpVendor && e.cdb[1] == proto::kSubNandTest;
    });
}

TEST(FlashTest, RunsBeforeThePreformatOfSixteenDrivesAtOnce) {
    txktest::TempFolder folder;
    CopySamples(folder.path());
    StartRun run(folder.path(), kDrives);
    SetKey(folder.path(), "production.ini", "NAND Test", "MLC Test Enable", "1");
    for (int n = 0; n < kDrives; ++n) run.drive(n).adjust([](emu::DriveState& s) { s.flashId[0] = kFlashTestMaker; });
    const StartOutcome outcome = run.start("production.ini");
    ASSERT_EQ(outcome.stop, "");
    ASSERT_EQ(outcome.phases.size(), 2u);
    for (int slot = 0; slot < 16; ++slot) {
        if (!outcome.phases[0].queued[slot]) continue;
        EXPECT_EQ(outcome.phases[0].result[slot].back, kYellow) << outcome.phases[0].result[slot].boxText;
        EXPECT_EQ(outcome.phases[1].result[slot].back, kRed);
        EXPECT_EQ(SlotTable.Slots[slot].ErrCode, kFlashNotSupported);
    }
    for (int n = 0; n < kDrives; ++n) EXPECT_TRUE(FlashTestSent(run.drive(n))) << "drive " << n;
    EXPECT_EQ(run.counters().Good, kDrives);
    EXPECT_EQ(run.counters().Bad, kDrives);
}

}  // namespace
