// The sector tests of the read/write step. Each borrows regions of the drive: it saves what they
// hold, writes a pattern there, reads it back, compares, and writes the saved data back.
// Results: 0 pass, else the number of the failing check; the error goes to *errCode.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "records/slot_data.h"

// Sectors [First, End) of the drive.
struct TTestRegion {
    uint32_t First;
    uint32_t End;
    bool operator==(const TTestRegion&) const = default;
};

// Regions in test order, clipped at sector 0, overlapping ones joined (a small drive or a die
// end below the region length would otherwise test and restore the same sectors twice).
// The first and the last 1024 sectors of a drive of `capacity` sectors.
std::vector<TTestRegion> HeadTailRegions(uint32_t capacity);
// The first 2048 sectors and the 2048 sectors before each flash die (or chip-enable) boundary
// that the slot's "RD" page describes.
std::vector<TTestRegion> DieBoundaryRegions(const TSlotData& slot);
// What the production build tests on a LUN of `capacity` sectors that starts at flash sector
// `lunStart`: its own first 2048 sectors and the flash regions that lie wholly inside it, in its
// own sector numbers.
std::vector<TTestRegion> RegionsInLun(const std::vector<TTestRegion>& flashRegions, uint32_t lunStart,
                                      uint32_t capacity);
// The flash sector where LUN `lun` (its letter's index in the slot) of `capacity` sectors starts,
// by the mode in effect in the slot's information block and the first-area size of the INFO page
// the slot read: the LUN of the second area starts behind the first area, every other LUN at 0.
// Nothing when the page gives no first-area size (the drive then used one of its own).
std::optional<uint32_t> LunFlashStart(const TSlotData& slot, uint8_t lun, uint32_t capacity);

// The test over the given regions with the given pattern (an empty pattern fails the test);
// *sectorsPerBlock receives the drive's block length / 512. 0; 1 bad arguments (3003);
// 2 READ CAPACITY failed (3144) or no medium (3014); 3 not ready (3015); 4 no memory for the
// region's buffers (3004); 16 a transfer failed (3170); 34 the data read back differ (3172).
// On every way out after the first pattern write, the saved data go back to the drive.
int ReadWriteRegions(uint8_t letter, uint32_t capacity, uint8_t transferMode, uint32_t chipSizeMB,
                     const std::vector<TTestRegion>& regions, std::span<const uint8_t> pattern,
                     uint16_t* errCode, uint32_t* sectorsPerBlock);

// The QC build's test (HeadTailRegions) and the production build's (the DieBoundaryRegions of
// the slot record that lie inside the letter's LUN, RegionsInLun) with the program's "IDBLOCK"
// pattern. qcFlag and qcTimes are not used.
int ReadWriteHeadTail(uint8_t letter, uint32_t capacity, uint8_t qcFlag, uint8_t transferMode,
                      uint32_t chipSizeMB, int32_t qcTimes, uint16_t* errCode, const TSlotData* slot,
                      uint32_t* sectorsPerBlock);
int ReadWriteDieBoundary(uint8_t letter, uint32_t capacity, uint8_t qcFlag, uint8_t transferMode,
                         uint32_t chipSizeMB, int32_t qcTimes, uint16_t* errCode, const TSlotData* slot,
                         uint32_t* sectorsPerBlock);

// The second sequencer's test: 64 sectors of pseudo-random data at every stride of the drive
// (0x8000 sectors below 128 MB of flash, else 0x20000; QC read/write times t of 2-100 shorten
// it to stride / t, a multiple of 2048). QC runs start behind the files (the first free cluster)
// and give the data back; production runs leave zeros. 0; 1 bad arguments; 2 no READ CAPACITY
// (3144) or no medium (3014); 3 not ready (3015); 4 no memory (3004); 16, 33 a read failed
// (3170); 17 a write failed twice (3171); 34 the data differ (3172); 35 (QC) or 36 (production)
// restoring failed (3171).
int read_write(uint8_t letter, uint32_t capacity, uint8_t qcFlag, uint8_t transferMode, uint32_t chipSizeMB,
               int32_t qcTimes, uint16_t* errCode, uint32_t* sectorsPerBlock);

// Fills the free space of the drive's volume with files "X:\TF000000", "X:\TF000001", ... in its
// root folder (up to 512 of ceil(free clusters / 512) clusters each, then one of exactly the
// space left), reads each back, compares and deletes it; the free count must then be what it
// was or one less (a root folder that grew). 0; 1 no errCode, or no free space query (3118);
// 2 no free cluster (3118); 3 no memory (3004); 4, 5 a later free space query failed (3118);
// 6 the free count is another (3118); 16 a file read back short or different (3147).
int FullCapacityReadWriteByFile(uint8_t letter, uint16_t* errCode);
// Writes the whole drive with a fixed pattern, reads it back and compares, then formats the
// drive as one FAT volume behind an MBR. 0; 1 no errCode; 2 no capacity (3175); 3 no memory
// (3004); 4 the volume does not open (3171); 5, 6 a write failed (3171); 7, 9 a read failed
// (3170); 8, 16 the data differ (3172); 17 the format failed (3130).
int FullCapacityReadWriteBySector(uint8_t letter, uint16_t* errCode);
