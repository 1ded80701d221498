// A QC Start over sixteen drives that production built, one of which changed since: that drive
// alone fails.
#include <gtest/gtest.h>

#include <string>

#include "records/globals.h"
#include "device/protocol.h"
#include "engine/sequencer/report_codes.h"
#include "tests/integration/engine/support/flash_bytes.h"
#include "tests/integration/engine/support/produce.h"
#include "tests/integration/engine/support/serials.h"
#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;

constexpr int kDrives = 16;
constexpr int kChangedDrive = 9;
constexpr uint32_t kHiddenSectors = 2048;   // the samples' 1 MB hidden area
constexpr uint32_t kHiddenImageSector = 16;  // where the hidden image begins in it

uint32_t Little16(const emu::Page& page, uint32_t at) { return page[at] | page[at + 1] << 8; }

// The flash the drive's last preformat left: the hidden area is its last kHiddenSectors.
uint64_t FormattedSectors(emu::Drive& drive) {
    const emu::Page rd = *drive.state().page(proto::kPageRd);
    const uint32_t interleave = rd[proto::rd::kInterleave] ? rd[proto::rd::kInterleave] : 1;
    return uint64_t{Little16(rd, proto::rd::kBlocksPerCe)} * Little16(rd, proto::rd::kUnitSectors) * interleave;
}

TEST(ChangedDrive, FailsQcAloneAmongSixteen) {
    txktest::TempFolder folder;
    CopySamples(folder.path());
    ASSERT_EQ(Produce(folder.path(), kDrives), 0);
    StartRun run(folder.path(), kDrives);
    emu::Drive& changed = run.drive(kChangedDrive);
    const uint64_t hiddenImage = FormattedSectors(changed) - kHiddenSectors + kHiddenImageSector;
    FlipFlashByte(FlashOf(folder.path() / "drives", kChangedDrive), hiddenImage * 512 + 100, 0x5A);

    const StartOutcome outcome = run.start("qc.ini");
    ASSERT_EQ(outcome.stop, "");
    const PhaseRecord& test = outcome.phases.back();
    ASSERT_EQ(test.jobs, kDrives);
    for (int slot = 0; slot < 16; ++slot) {
        if (!test.queued[slot]) continue;
        const TSlotData& rec = SlotTable.Slots[slot];
        const bool isChanged = rec.SerialText == SerialOnDrive(changed);
        EXPECT_EQ(test.result[slot].back, isChanged ? kRed : kGreen) << "slot " << slot << ": " << test.result[slot].boxText;
        if (isChanged) {
            EXPECT_NE(GetErrorCode(rec.ErrCode), 0);
        }
    }
    EXPECT_EQ(run.counters().Good, kDrives - 1);
    EXPECT_EQ(run.counters().Bad, 1);
}

}  // namespace
