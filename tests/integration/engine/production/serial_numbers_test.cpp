// Sixteen drives through three production Starts in a row: every drive gets a serial number of
// its own, the counter file hands each number out once, and every drive keeps the page its job
// wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "records/globals.h"
#include "device/protocol.h"
#include "platform/ini/ini.h"
#include "tests/integration/engine/support/serials.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

constexpr int kDrives = 16;
constexpr int kRuns = 3;

// The counter is the serial's last four hexadecimal digits.
unsigned counterOf(const std::string& serial) {
    return static_cast<unsigned>(std::strtoul(serial.substr(serial.size() - 4).c_str(), nullptr, 16));
}

TEST(SerialNumbers, ThreeRunsOfSixteenDrivesHandOutEveryNumberOnce) {
    txktest::TempFolder folder;
    CopySamples(folder.path());
    StartRun run(folder.path(), kDrives);
    std::vector<std::string> handedOut;
    std::set<std::string> lastRun;
    for (int round = 0; round < kRuns; ++round) {
        SCOPED_TRACE("run " + std::to_string(round + 1));
        if (round > 0) run.plugAll();
        const StartOutcome outcome = run.start("production.ini");
        ASSERT_EQ(outcome.stop, "");
        ASSERT_EQ(outcome.phases.back().jobs, kDrives);
        lastRun.clear();
        for (const TSlotData& rec : SlotTable.Slots) {
            if (rec.SlotIndex == 0xFF) continue;
            EXPECT_EQ(outcome.phases.back().result[rec.SlotIndex].back, kGreen) << "slot " << int(rec.SlotIndex);
            handedOut.push_back(rec.SerialText);
            lastRun.insert(rec.SerialText);
        }
    }
    ASSERT_EQ(handedOut.size(), static_cast<size_t>(kDrives * kRuns));
    EXPECT_EQ(std::set<std::string>(handedOut.begin(), handedOut.end()).size(), handedOut.size())
        << "a serial number was handed out twice";

    std::vector<unsigned> counters;
    for (const std::string& serial : handedOut) counters.push_back(counterOf(serial));
    std::sort(counters.begin(), counters.end());
    for (size_t i = 1; i < counters.size(); ++i) EXPECT_EQ(counters[i], counters[0] + i) << "a counter was skipped";
    EXPECT_EQ(plat::ini::readInt(ReportFiles.SerialNumberFile, "Customize Info", "Serial Number", 0),
              counters.back() + 1)
        << "the counter file must stand just behind the last number handed out";

    std::multiset<std::string> logged;
    for (const std::string& line : run.logLines()) logged.insert(LoggedSerial(line));
    EXPECT_EQ(logged, std::multiset<std::string>(handedOut.begin(), handedOut.end()));

    // Each drive holds the page of its own last job: its serial number, and otherwise the very
    // page every other drive got.
    const emu::Page reference = *run.drive(0).state().page(proto::kPageInfo);
    std::set<std::string> onDrives;
    for (int n = 0; n < kDrives; ++n) {
        const emu::Page page = *run.drive(n).state().page(proto::kPageInfo);
        onDrives.insert(SerialOf(page));
        EXPECT_EQ(page[proto::info::kMode], 3) << "drive " << n;
        for (size_t at = 0; at < page.size(); ++at) {
            const bool serialBytes = at >= proto::info::kSerialLength && at < proto::info::kSerialText + 24;
            if (!serialBytes) {
                EXPECT_EQ(page[at], reference[at]) << "drive " << n << ", byte " << at;
            }
        }
    }
    EXPECT_EQ(onDrives, lastRun) << "every drive holds the serial number its slot reported";
    EXPECT_EQ(run.counters().Good, 2 * kDrives * kRuns);
    EXPECT_EQ(run.counters().Bad, 0);
}

}  // namespace
