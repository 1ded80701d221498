// Whole QC Starts on emulated drives: on the drives a production Start of the production build
// built in the same folder, and on factory-new drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/globals.h"
#include "engine/sequencer/report_codes.h"
#include "platform/storage/storage.h"
#include "tests/integration/engine/support/layouts.h"
#include "tests/integration/engine/support/produce.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

struct QcCase {
    const char* what;
    int drives;
    int lettersEach;
    void (*parameters)(const fs::path& folder);
    Devices devices = Devices::kEmulator;
};

TEST(QcStart, PassesEveryDriveThatProductionBuilt) {
    const QcCase cases[] = {
        {"one drive", 1, 1, nullptr},
        {"two drives", 2, 1, nullptr},
        {"sixteen drives", 16, 1, nullptr},
        {"eight drives of two disks each", 8, 2, UseTwoDisks},
        {"sixteen drives through the real-drive backend", 16, 1, nullptr, Devices::kSg},
    };
    for (const QcCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int drives = c.drives;
        txktest::TempFolder folder;
        CopySamples(folder.path());
        if (c.parameters) c.parameters(folder.path());
        ASSERT_EQ(Produce(folder.path(), drives), 0);
        StartRun run(folder.path(), drives, {}, c.devices);
        const StartOutcome outcome = run.start("qc.ini");
        ASSERT_EQ(outcome.stop, "");
        ASSERT_EQ(outcome.phases.size(), 1u) << "a QC Start never preformats";
        const PhaseRecord& test = outcome.phases[0];
        EXPECT_EQ(test.workType, WORK_TEST);
        EXPECT_EQ(test.jobs, drives);
        for (int slot = 0; slot < 16; ++slot) {
            if (!test.queued[slot]) continue;
            EXPECT_EQ(SlotTable.Slots[slot].LetterCount, c.lettersEach) << "slot " << slot;
            EXPECT_EQ(test.result[slot].back, kGreen) << "slot " << slot << ": " << test.result[slot].boxText;
            EXPECT_TRUE(test.reset[slot]) << "slot " << slot;
        }
        for (int n = 0; n < drives && run.sgDrives(); ++n)
            EXPECT_GT(run.sgDrives()->carried(n), 0) << "drive " << n << " never met an SG_IO request";
        EXPECT_EQ(run.counters().Good, drives);
        EXPECT_EQ(run.counters().Bad, 0);
        EXPECT_EQ(run.infoList().counter("Good:"), drives);
        const auto lines = run.logLines();
        EXPECT_EQ(lines.size(), static_cast<size_t>(drives));
        for (const std::string& line : lines) EXPECT_NE(line.find("Status: PASS\r"), std::string::npos) << line;
    }
}

TEST(QcStart, FailsEveryFactoryNewDriveWithAReportCode) {
    constexpr int kDrives = 16;
    txktest::TempFolder folder;
    CopySamples(folder.path());
    StartRun run(folder.path(), kDrives);
    const StartOutcome outcome = run.start("qc.ini");
    ASSERT_EQ(outcome.stop, "");
    ASSERT_EQ(outcome.phases.size(), 1u);
    const PhaseRecord& test = outcome.phases[0];
    EXPECT_EQ(test.jobs, kDrives);
    for (int slot = 0; slot < 16; ++slot) {
        if (!test.queued[slot]) continue;
        const int code = GetErrorCode(SlotTable.Slots[slot].ErrCode);
        EXPECT_NE(code, 0) << "slot " << slot << ", ErrCode " << SlotTable.Slots[slot].ErrCode;
        EXPECT_EQ(test.result[slot].back, kRed) << "slot " << slot << ": " << test.result[slot].boxText;
        const std::string& text = test.result[slot].boxText;
        EXPECT_NE(text.substr(text.rfind('\n') + 1), "00 00") << "slot " << slot;
    }
    EXPECT_EQ(run.counters().Good, 0);
    EXPECT_EQ(run.counters().Bad, kDrives);
    const auto lines = run.logLines();
    EXPECT_EQ(lines.size(), static_cast<size_t>(kDrives));
    for (const std::string& line : lines) EXPECT_NE(line.find("Status: Fail ("), std::string::npos) << line;
}

// Sector lba of the drive's first LUN, read past the command log's faults as a test reads it.
std::vector<uint8_t> SectorOf(emu::Drive& drive, uint32_t lba) {
    std::vector<uint8_t> sector(512);
    const uint8_t cdb[10] = {0x28, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, 0, 1, 0};
    drive.execute(0, drive.plugId(), {cdb, 10, plat::storage::kDataIn, sector.data(), 512, 10});
    return sector;
}

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The folder compare and the volume checks of a disk look at its volume through five views, and
// read its FAT (every cluster's entry: the bulk of what a view reads) for the first of them only.
TEST(QcStart, ReadsADisksFatOnceForTheFolderCompareAndTheVolumeChecks) {
    txktest::TempFolder folder;
    CopySamples(folder.path());
    ASSERT_EQ(Produce(folder.path(), 1), 0);
    StartRun run(folder.path(), 1);
    uint32_t fat = 0;
    run.beforePhase = [&](int) {
        const uint32_t volume = Le32(SectorOf(run.drive(0), 0).data() + 454);
        const std::vector<uint8_t> boot = SectorOf(run.drive(0), volume);
        fat = volume + (uint32_t(boot[14]) | uint32_t(boot[15]) << 8);
        run.drive(0).clearLog();
    };
    ASSERT_EQ(run.start("qc.ini").stop, "");
    ASSERT_EQ(run.counters().Good, 1);
    ASSERT_NE(fat, 0u);
    const std::vector<emu::LogEntry> log = run.drive(0).log();
    // READ CAPACITY: the first step, the read/write test's two (whose file writes read the FAT
    // through views of their own), the five views and the file-system check.
    constexpr int kFirstView = 4;
    int capacities = 0, fatReads = 0;
    for (const emu::LogEntry& e : log) {
        if (e.cdb[0] == 0x25) ++capacities;
        const uint32_t lba = Le32(std::vector<uint8_t>{e.cdb[5], e.cdb[4], e.cdb[3], e.cdb[2]}.data());
        if (e.cdb[0] == 0x28 && lba == fat && capacities >= kFirstView) ++fatReads;
    }
    EXPECT_EQ(capacities, 9);
    EXPECT_EQ(fatReads, 1);
}

}  // namespace
