// The whole chain of the domain sequencer: a production Start with the preformat by the
// production build, then a QC Start of the same drives, in every layout mode it builds, with AES
// off and on, with the settings converted (as every parameter file has them) and not.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "records/globals.h"
#include "tests/integration/engine/support/domain_parameters.h"
#include "tests/integration/engine/support/fault_matrix.h"
#include "tests/integration/engine/support/layouts.h"
#include "tests/integration/engine/support/produce.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

// Crosses every domain layout with the four combinations of AES and unconverted settings, giving
// one test for each combination. A test fills a temporary folder, has Produce build the drives
// there, then opens a StartRun on that folder for the QC pass. Both halves get the same settings
// override, so QC checks the drives against the settings they were built with.
struct Chain {
    const DomainLayoutCase* layout;
    SettingsOverride settings;
};

void PrintTo(const Chain& chain, std::ostream* out) {
    *out << chain.layout->what << (chain.settings.aesOn ? ", AES on" : ", AES off")
         << (chain.settings.unconverted ? ", settings unconverted" : "");
}

std::vector<Chain> Chains() {
    std::vector<Chain> chains;
    // The loop variable has to stay a reference: each Chain keeps its address, and the address of
    // a loop copy would dangle once the loop moves on.
    for (const DomainLayoutCase& layout : kDomainLayouts)
        for (const bool aes : {false, true})
            for (const bool unconverted : {false, true}) chains.push_back({&layout, {aes, unconverted}});
    return chains;
}

class DomainQcStart : public testing::TestWithParam<Chain> {};

TEST_P(DomainQcStart, PassesEveryDriveThatProductionBuilt) {
    const Chain& chain = GetParam();
    const DomainLayoutCase& layout = *chain.layout;
    const int drives = DrivesOf(layout);
    txktest::TempFolder folder;
    CopySamples(folder.path());
    UseDomainFamily(folder.path());
    if (layout.use) layout.use(folder.path());
    // A failed production ends the test here, as QC results on drives that were not built would
    // mean nothing.
    ASSERT_EQ(Produce(folder.path(), drives, Sequencer::kDomain, chain.settings), 0);
    StartRun run(folder.path(), drives, {}, Devices::kEmulator, Sequencer::kDomain);
    // The hook must be in place before start(), which loads qc.ini, so that the override wins over
    // the file's values.
    run.afterLoad = [&] { TakeSettings(chain.settings); };
    const StartOutcome outcome = run.start("qc.ini");
    ASSERT_EQ(outcome.stop, "");
    ASSERT_EQ(outcome.phases.size(), 1u) << "a QC Start never preformats";
    const PhaseRecord& test = outcome.phases[0];
    EXPECT_EQ(test.jobs, drives);
    for (int slot = 0; slot < 16; ++slot) {
        // Layouts with fewer than 16 drives leave slots without a job, and those hold no result to
        // check.
        if (!test.queued[slot]) continue;
        EXPECT_EQ(SlotTable.Slots[slot].LetterCount, layout.lettersEach) << "slot " << slot;
        EXPECT_EQ(test.result[slot].back, kGreen) << "slot " << slot << ": " << test.result[slot].boxText;
        EXPECT_TRUE(test.reset[slot]) << "slot " << slot;
    }
    // One pass for each drive, not two as in a production Start, because no preformat phase adds
    // to the count.
    EXPECT_EQ(run.counters().Good, drives);
    EXPECT_EQ(run.counters().Bad, 0);
    EXPECT_EQ(run.reportLines().size(), 0u);
    const auto lines = run.logLines();
    EXPECT_EQ(lines.size(), static_cast<size_t>(drives));
    for (const std::string& line : lines) EXPECT_NE(line.find("Status: PASS\r"), std::string::npos) << line;
}

// Reuses the printed text, which holds the layout and both settings, since gtest needs a distinct
// name for each parameter.
std::string ChainName(const testing::TestParamInfo<Chain>& info) {
    std::ostringstream text;
    PrintTo(info.param, &text);
    return TestNameOf(text.str().c_str());
}

INSTANTIATE_TEST_SUITE_P(Layouts, DomainQcStart, testing::ValuesIn(Chains()), ChainName);

}  // namespace
