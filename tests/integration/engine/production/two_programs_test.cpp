// Two production programs on one computer at once, each with drives of its own: they share the
// computer's serial-number counter, so no serial number is handed out twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "records/globals.h"
#include "device/page_checks.h"
#include "device/protocol.h"
#include "platform/ini/ini.h"
#include "tests/integration/engine/support/produce.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

// Runs two producing processes at once over one settings folder, waits for both, then reads the
// serial numbers back from the emulated drives. The numbers from both sets are pooled and must
// form one gapless series that ends just before the counter file's value.
constexpr int kDrivesEach = 8;

// Reopens the drives a finished program left in its folder, so what is checked is the drives' own
// information page.
std::vector<std::string> SerialsOnDrives(const fs::path& folder, const fs::path& drives) {
    StartRun line(folder, kDrivesEach, drives);
    std::vector<std::string> serials;
    for (int n = 0; n < kDrivesEach; ++n) {
        char serial[kSerialTextSize] = {};
        DecodeSerialText(line.drive(n).state().page(proto::kPageInfo)->data(), serial, sizeof serial);
        serials.push_back(serial);
    }
    return serials;
}

TEST(TwoPrograms, ShareTheSerialNumberCounterOfTheComputer) {
    txktest::TempFolder folder;
    CopySamples(folder.path());
    const fs::path lines[] = {folder.path() / "line-a", folder.path() / "line-b"};
    // Both processes start before either is awaited; waiting in between would run them one after
    // the other and never contend for the counter.
    const pid_t first = StartProducing(folder.path(), kDrivesEach, lines[0]);
    const pid_t second = StartProducing(folder.path(), kDrivesEach, lines[1]);
    ASSERT_EQ(ExitCodeOf(first), 0);
    ASSERT_EQ(ExitCodeOf(second), 0);

    std::vector<unsigned> counters;
    std::set<std::string> serials;
    for (const fs::path& drives : lines)
        for (const std::string& serial : SerialsOnDrives(folder.path(), drives)) {
            serials.insert(serial);
            // The last four characters are read as hexadecimal, so "001F" gives 31; a serial needs
            // at least four.
            counters.push_back(static_cast<unsigned>(std::strtoul(serial.substr(serial.size() - 4).c_str(), nullptr, 16)));
        }
    EXPECT_EQ(serials.size(), static_cast<size_t>(2 * kDrivesEach)) << "a serial number was handed out twice";
    std::sort(counters.begin(), counters.end());
    // Either program may have drawn any number, hence the sort: from 5, sixteen drives must give 5
    // to 20, and the file 21.
    for (size_t i = 1; i < counters.size(); ++i) EXPECT_EQ(counters[i], counters[0] + i) << "a counter was skipped";
    StartRun reader(folder.path(), kDrivesEach, lines[0]);
    EXPECT_EQ(plat::ini::readInt(ReportFiles.SerialNumberFile, "Customize Info", "Serial Number", 0),
              counters.back() + 1);
}

}  // namespace
