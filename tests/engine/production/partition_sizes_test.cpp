/*
 * Feeds the partition size computation from a table and compares the result code, the error code
 * and the sizes it leaves behind. Each row is spread over the slot, the sequencer's options and
 * the global ParameterData, since the computation takes its input from all of these. Images exist
 * only as files of a given length. Successful rows also check that the options have been
 * overwritten with the rounded sizes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "records/globals.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/production/partition_sizes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// As a boundary this stands for whatever the other areas leave, not for a number of sectors.
constexpr uint32_t R = kRestOfDevice;
constexpr uint32_t MB = 2048;  // sectors

// The small names are inputs, all in sectors: u goes to UnitSize, U to UnitSectors, F to
// FlashCapacity, and H, PB, SB and CD to the options. The last three fields are expected outputs
// and count only when result is 0.
struct Case {
    const char* what;
    uint8_t mode;
    uint32_t u, U, F, H, PB, SB;
    bool sbSet;
    uint32_t CD;
    uint8_t rd38;
    uint32_t cdImageMB, hddImageMB;  // 0: no such file
    int result;
    uint16_t errCode;
    uint32_t P, roundedH, startOffset;
};

// Sizes follow the unit u. With u = 256, a given size goes up, 5000 to 5120, while the rest goes
// down: 1000000 - 2048 = 997952 becomes 3898 * 256 = 997888. Areas that together exceed the flash
// are refused, as 200000 + 400000 against 500000.
const Case kCases[] = {
    {"no flash unit", 7, 0, 2048, 1000000, 0, R, 0, false, 0, 0, 0, 0, 1, 3002, 0, 0, 0},
    {"no flash capacity", 7, 256, 2048, 0, 0, R, 0, false, 0, 0, 0, 0, 2, 3002, 0, 0, 0},
    {"a unit below 2048 sectors", 7, 256, 1024, 1000000, 0, R, 0, false, 0, 0, 0, 0, 3, 3002, 0, 0, 0},
    {"single area: no first area", 3, 256, 2048, 1000000, 1000, R, 0, false, 0, 0, 0, 0, 0, 0, 0, 1024, 0},
    {"the rest of the drive", 7, 256, 2048, 1000000, 0, R, 0, false, 0, 0, 0, 0, 0, 0, 997888, 0, 0},
    {"a boundary above the flash becomes the rest", 7, 256, 2048, 500000, 0, 600000, 0, false, 0, 0, 0, 0, 0, 0,
     497920, 0, 0},
    {"a boundary that leaves no room", 7, 256, 2048, 500000, 200000, 400000, 0, false, 0, 0, 0, 0, 12, 3080, 0, 0, 0},
    {"a small boundary is raised to the unit", 7, 256, 2048, 500000, 0, 1000, 0, false, 0, 0, 0, 0, 0, 0, 2048, 0, 0},
    {"secure boundary of the rest: first area of one unit", 8, 256, 2048, 2097152, 0, 4096, R, true, 0, 0, 0, 0, 0, 0,
     2048, 0, 0},
    {"secure boundary: the rest behind it", 8, 256, 2048, 2097152, 0, 4096, 100000, true, 0, 0, 0, 0, 0, 0, 1997056,
     0, 0},
    {"a secure boundary beyond the flash", 8, 256, 2048, 100000, 0, R, 101000, true, 0, 0, 0, 0, 16, 3080,
     0, 0, 0},
    {"CD-ROM size given", 21, 256, 2048, 2097152, 0, 0, 0, false, 5000, 0, 0, 0, 0, 0, 5120, 0, 0},
    {"CD-ROM size from a 5 MB image", 21, 256, 2048, 2097152, 0, 0, 0, false, 0, 0, 5, 0, 0, 0, 10240, 0, 0},
    {"no CD-ROM image", 21, 256, 2048, 2097152, 0, 0, 0, false, 0, 0, 0, 0, 6, 3180, 0, 0, 0},
    {"a CD-ROM area as large as the flash", 21, 256, 2048, 2097152, 0, 0, 0, false, 2097152, 0, 0, 0, 16, 3080, 0, 0,
     0},
    {"CD-ROM and hard-disk images", 14, 256, 2048, 2097152, 0, 0, 0, false, 0, 0, 10, 20, 0, 0, 81920, 0, 0},
    {"no hard-disk image", 14, 256, 2048, 2097152, 0, 0, 0, false, 0, 0, 10, 0, 9, 3180, 0, 0, 0},
    {"floppy area from the RD page", 4, 8192, 8192, 2097152, 0, 16384, 0, false, 0, 4, 0, 0, 0, 0, 4096, 0, 4096},
    {"floppy area from the boundary", 4, 256, 2048, 2097152, 0, 2880, 0, false, 0, 0, 0, 0, 0, 0, 3072, 0, 0},
};

class PartitionSizes : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.emplace().path();
        // The slot table and the parameters are globals and would carry values over from other
        // tests.
        SlotTable.Reset();
        ParameterData.Reset();
    }
    void TearDown() override { temp_.reset(); }
    std::string imageOf(uint32_t megabytes, const char* name) {
        // A name that is never created, since cd.iso and hdd.img of earlier rows are still in the
        // folder.
        if (megabytes == 0) return (dir_ / "missing.img").string();
        fs::path path = dir_ / name;
        std::ofstream(path).close();
        // Only the length matters, so the file is stretched and not written; 5 MB becomes 10240
        // sectors. The file must exist before it can be resized.
        fs::resize_file(path, uint64_t{megabytes} << 20);
        return path.string();
    }
    std::optional<txktest::TempFolder> temp_;
    fs::path dir_;
};

TEST_F(PartitionSizes, Table) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        COnStart_A sequencer(0, 0);
        TSlotData& slot = SlotTable.Slots[0];
        // SetUp runs once for the whole table, so the error of the row before has to be cleared
        // here.
        slot.ErrCode = 0;
        slot.UnitSize = static_cast<uint16_t>(c.u);
        slot.FlashCapacity = c.F;
        slot.RdPage[38] = c.rd38;
        sequencer.UnitSectors = c.U;
        sequencer.TargetMode = c.mode;
        sequencer.Options.Mode = c.mode;
        sequencer.Options.HiddenSectors = c.H;
        sequencer.Options.PartitionBoundarySectors = c.PB;
        sequencer.Options.SecureBoundarySectors = c.SB;
        sequencer.Options.SecureBoundarySet = c.sbSet;
        sequencer.Options.CdromSectors = c.CD;
        ParameterData.CdromImage = imageOf(c.cdImageMB, "cd.iso");
        ParameterData.HddImage = imageOf(c.hddImageMB, "hdd.img");

        EXPECT_EQ(sequencer.ComputePartitionSizes(), c.result);
        EXPECT_EQ(slot.ErrCode, c.errCode);
        if (c.result != 0) continue;
        EXPECT_EQ(sequencer.PublicSectors, c.P);
        // The computation writes its results back into the options it read, so a boundary given as
        // the rest is a real sector count afterwards.
        EXPECT_EQ(sequencer.Options.PartitionBoundarySectors, c.P);
        EXPECT_EQ(sequencer.Options.HiddenSectors, c.roundedH);
        EXPECT_EQ(sequencer.Media.PartitionStartOffset[0], c.startOffset);
    }
}

}  // namespace
