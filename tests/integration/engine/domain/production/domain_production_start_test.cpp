// Whole production Starts of the domain sequencer on emulated domain drives: the preformat phase,
// then the test phase, in every layout mode it builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "device/protocol.h"
#include "records/globals.h"
#include "tests/integration/engine/support/fault_matrix.h"
#include "tests/integration/engine/support/layouts.h"
#include "tests/integration/engine/support/phase_checks.h"
#include "tests/integration/engine/support/serials.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

// The part of the record that the drive takes over as the record in force.
constexpr size_t kRecordInForce = 132;
constexpr size_t kDomainKinds = 8;

// The drive keeps the record production wrote last as the one in force: one domain for each of
// the layout's, none of them marked as the hidden index.
void ExpectTheRecordInForce(const emu::Drive& drive, const TDomainLayout& layout) {
    const emu::DriveState state = drive.state();
    const emu::Page* written = state.page(proto::kPageIf2f);
    const emu::Page* inForce = state.page(proto::kPageIf2r);
    ASSERT_TRUE(written && inForce);
    EXPECT_TRUE(std::equal(written->begin(), written->begin() + kRecordInForce, inForce->begin()));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ((*inForce)[kDomainKinds + i], i < layout.DomainCount ? layout.DomainKinds[i] : 0) << "domain " << i;
    EXPECT_EQ((*inForce)[proto::record::kHiddenIndex], 0xFF);
}

class DomainProductionStart : public testing::TestWithParam<DomainLayoutCase> {};

TEST_P(DomainProductionStart, PreformatsAndBuildsEveryDrive) {
    const DomainLayoutCase& layout = GetParam();
    const int drives = DrivesOf(layout);
    txktest::TempFolder folder;
    CopySamples(folder.path());
    UseDomainFamily(folder.path());
    if (layout.use) layout.use(folder.path());
    StartRun run(folder.path(), drives, {}, Devices::kEmulator, Sequencer::kDomain);
    const StartOutcome outcome = run.start("production.ini");
    ExpectPreformatThenTest(outcome, drives);
    // A preformat pass and the test pass of the same drive both count.
    EXPECT_EQ(run.counters().Good, 2 * drives);
    EXPECT_EQ(run.counters().Bad, 0);
    EXPECT_EQ(run.infoList().counter("Good:"), 2 * drives);
    EXPECT_EQ(run.reportLines().size(), 0u);

    // Every drive has a serial number of its own, the whole one in the slot and the log.
    std::set<std::string> serials;
    for (int n = 0; n < drives; ++n) {
        const std::string serial = SerialOnDrive(run.drive(n));
        EXPECT_FALSE(serial.empty()) << "drive " << n;
        serials.insert(serial);
        ExpectTheRecordInForce(run.drive(n), ParameterData.DomainLayout);
    }
    EXPECT_EQ(serials.size(), static_cast<size_t>(drives));
    for (int slot = 0; slot < 16; ++slot) {
        if (!outcome.phases[1].queued[slot]) continue;
        EXPECT_EQ(serials.count(SlotTable.Slots[slot].SerialText), 1u) << "slot " << slot;
    }
    const auto lines = run.logLines();
    EXPECT_EQ(lines.size(), static_cast<size_t>(drives)) << "one line per test job, none for the preformat";
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("Status: PASS\r"), std::string::npos) << line;
        EXPECT_EQ(serials.count(LoggedSerial(line)), 1u) << line;
    }
}

std::string LayoutName(const testing::TestParamInfo<DomainLayoutCase>& info) { return TestNameOf(info.param.what); }

INSTANTIATE_TEST_SUITE_P(Layouts, DomainProductionStart, testing::ValuesIn(kDomainLayouts), LayoutName);

}  // namespace
