// The region test shared by both builds' read/write tests.
#include <algorithm>
#include <cstring>
#include <vector>

#include "device/sector_io.h"
#include "device/standard_commands.h"
#include "device/volume_lock.h"
#include "engine/read_write/read_write_test.h"
#include "engine/read_write/sector_test_steps.h"
#include "engine/read_write/test_pattern.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

using namespace sector_test;

// Transfers through the locked volume, or through the letter when the volume could not be
// locked. The lock is given back when the path ends.
class SectorPath {
public:
    SectorPath(uint8_t letter, uint8_t transferMode) : letter_(letter), vendor_(transferMode) {
        locked_ = OpenLockVolume(kVolumeByLetter, letter, volume_) == 0;
    }
    ~SectorPath() {
        if (locked_) UnlockCloseVolume(kVolumeByLetter, volume_);
    }
    SectorPath(const SectorPath&) = delete;
    SectorPath& operator=(const SectorPath&) = delete;

    int read(uint32_t lba, uint32_t count, uint8_t* buffer) { return transfer(lba, count, buffer, 1); }
    int write(uint32_t lba, uint32_t count, uint8_t* buffer) { return transfer(lba, count, buffer, 0); }
    uint8_t letter() const { return letter_; }

private:
    int transfer(uint32_t lba, uint32_t count, uint8_t* buffer, int isRead) {
        if (locked_) return NT_ReadWriteByHandle(volume_, lba, count, buffer, isRead, vendor_, 0);
        return NT_ReadWrite(letter_, lba, count, buffer, isRead, vendor_, 0);
    }

    uint8_t letter_;
    uint8_t vendor_;
    DeviceHandle volume_;
    bool locked_ = false;
};

// The worker's buffers: a chunk and its second read, the pattern chunk, a chunk of one value, and
// the regions' backups one after the other.
constexpr size_t kWorkBuffer = 0;
constexpr size_t kPatternBuffer = 1;
constexpr size_t kFillBuffer = 2;
constexpr size_t kBackupBuffer = 3;

// A chunk whose bytes differ: the backup holds them.
constexpr int16_t kHeld = -1;

// One region under test: the data it held, and how far each pass came. Every chunk of every
// region gets the same bytes, the pattern from its start, so one chunk of it serves them all. A
// chunk of one byte value (what erased or never written flash reads as) is kept as that value
// alone, so that its part of the backup is never touched.
struct RegionUnderTest {
    TTestRegion region;
    uint8_t* backup;
    uint32_t saved = 0;           // sectors from region.First whose data the backup keeps
    uint32_t restored = 0;        // sectors from region.First that hold their data again
    std::vector<int16_t> values;  // for each saved chunk: kHeld, or the value of all its bytes

    uint32_t sectors() const { return region.End - region.First; }
    size_t offset(uint32_t sector) const { return size_t(sector - region.First) * kSectorSize; }
    int16_t valueAt(uint32_t sector) const { return values[(sector - region.First) / kChunkSectors]; }
};

// The chunk of one value that a restore writes; filled anew only when the value changes.
struct FillChunk {
    uint8_t* data = nullptr;
    int16_t value = kHeld;

    uint8_t* of(int16_t v) {
        if (v != value) std::memset(data, v, kChunkBytes);
        value = v;
        return data;
    }
};

int16_t uniformValue(const uint8_t* data, size_t bytes) {
    return std::memcmp(data, data + 1, bytes - 1) == 0 ? data[0] : kHeld;
}

// What the chunk at sector held, from the backup or laid out in fill.
uint8_t* savedChunk(RegionUnderTest& r, uint32_t sector, FillChunk& fill) {
    const int16_t value = r.valueAt(sector);
    return value == kHeld ? r.backup + r.offset(sector) : fill.of(value);
}

uint32_t chunkAt(const TTestRegion& region, uint32_t sector) {
    return std::min(kChunkSectors, region.End - sector);
}

void fillPattern(uint8_t* chunk, uint32_t bytes, std::span<const uint8_t> pattern) {
    for (uint32_t done = 0; done < bytes; done += static_cast<uint32_t>(pattern.size()))
        std::memcpy(chunk + done, pattern.data(), std::min<size_t>(pattern.size(), bytes - done));
}

// The regions in test order, each with its backup in one piece of the worker's kept memory: each
// sector of it is written before it is read. Empty when there is no memory for it.
std::vector<RegionUnderTest> allocate(const std::vector<TTestRegion>& regions) {
    size_t bytes = 0;
    for (const TTestRegion& region : regions) bytes += size_t(region.End - region.First) * kSectorSize;
    uint8_t* backup = workerBuffer(kBackupBuffer, bytes);
    if (!backup) return {};
    std::vector<RegionUnderTest> tested;
    for (const TTestRegion& region : regions) {
        tested.push_back({region, backup, 0, 0, {}});
        backup += size_t(tested.back().sectors()) * kSectorSize;
    }
    return tested;
}

int transferFailed(uint16_t* errCode) {
    plat::debugOut("Read Write fail1");
    return fail(errCode, 3170, 16);
}

// The backup is what the drive gets back after the test: a chunk that reads differently twice is
// not trusted as a backup, since restoring it would damage a good drive that then passes.
// work holds two chunks; the first receives the data.
int readTwice(SectorPath& path, uint32_t sector, uint32_t count, uint8_t* work) {
    uint8_t* again = work + kChunkBytes;
    if (path.read(sector, count, work) != 0 || path.read(sector, count, again) != 0) return 1;
    return std::memcmp(work, again, count * kSectorSize) == 0 ? 0 : 1;
}

int writeRegion(SectorPath& path, RegionUnderTest& r, uint8_t* pattern, uint8_t* work, uint16_t* errCode) {
    for (uint32_t sector = r.region.First; sector < r.region.End; sector += kChunkSectors) {
        const uint32_t count = chunkAt(r.region, sector);
        plat::debugOut("%c read from %d ", path.letter(), sector);
        if (readTwice(path, sector, count, work) != 0) return transferFailed(errCode);
        const int16_t value = uniformValue(work, count * kSectorSize);
        if (value == kHeld) std::memcpy(r.backup + r.offset(sector), work, count * kSectorSize);
        r.values.push_back(value);
        r.saved = sector + count - r.region.First;
        plat::debugOut("%c write from %d ", path.letter(), sector);
        if (path.write(sector, count, pattern) != 0) return transferFailed(errCode);
    }
    return 0;
}

int compareRegion(SectorPath& path, RegionUnderTest& r, const uint8_t* pattern, uint8_t* work, FillChunk& fill,
                  uint16_t* errCode) {
    for (uint32_t sector = r.region.First; sector < r.region.End; sector += kChunkSectors) {
        const uint32_t count = chunkAt(r.region, sector);
        if (path.read(sector, count, work) != 0) return transferFailed(errCode);
        if (std::memcmp(work, pattern, count * kSectorSize) != 0)
            return fail(errCode, 3172, 34);
        if (path.write(sector, count, savedChunk(r, sector, fill)) != 0) return transferFailed(errCode);
        r.restored = sector + count - r.region.First;
    }
    return 0;
}

// After a failure: whatever still carries the pattern (or a write that may have half happened)
// gets its saved data back, so a failed test does not leave the drive's content damaged.
void restoreRest(SectorPath& path, std::vector<RegionUnderTest>& regions, FillChunk& fill) {
    for (RegionUnderTest& r : regions) {
        for (uint32_t done = r.restored; done < r.saved; done += kChunkSectors) {
            const uint32_t sector = r.region.First + done;
            const uint32_t count = std::min(kChunkSectors, r.saved - done);
            if (path.write(sector, count, savedChunk(r, sector, fill)) != 0)
                plat::debugOut("%c restore from %d failed", path.letter(), sector);
        }
        r.restored = r.saved;
    }
}

int runPasses(SectorPath& path, const std::vector<TTestRegion>& regions, std::span<const uint8_t> pattern,
              std::vector<RegionUnderTest>& tested, FillChunk& fill, uint16_t* errCode) {
    uint8_t* work = workerBuffer(kWorkBuffer, 2 * kChunkBytes);
    uint8_t* chunk = workerBuffer(kPatternBuffer, kChunkBytes);
    fill = {workerBuffer(kFillBuffer, kChunkBytes), kHeld};
    if (!work || !chunk || !fill.data) return fail(errCode, 3004, 4);
    fillPattern(chunk, kChunkBytes, pattern);
    std::vector<RegionUnderTest> all = allocate(regions);
    if (all.size() != regions.size()) return fail(errCode, 3004, 4);
    for (RegionUnderTest& r : all) {
        tested.push_back(r);
        if (int result = writeRegion(path, tested.back(), chunk, work, errCode)) return result;
    }
    plat::debugOut("ReadWrite new function - compare and restore data\r\n");
    for (RegionUnderTest& r : tested)
        if (int result = compareRegion(path, r, chunk, work, fill, errCode)) return result;
    return 0;
}

}  // namespace

int ReadWriteRegions(uint8_t letter, uint32_t capacity, uint8_t transferMode, uint32_t chipSizeMB,
                     const std::vector<TTestRegion>& regions, std::span<const uint8_t> pattern,
                     uint16_t* errCode, uint32_t* sectorsPerBlock) {
    plat::debugOut("ReadWrite new function\r\n");
    // Every later failure is written through the pointers.
    if (!errCode || !sectorsPerBlock) return 1;
    // Without its pattern the test cannot prove anything: it fails instead of passing untested.
    if (pattern.empty()) return fail(errCode, 3003, 1);
    uint32_t blocks = 0;
    uint16_t blockLength = 0;
    if (NT_GetCapacity(letter, &blocks, &blockLength) != 0) return fail(errCode, 3144, 2);
    *sectorsPerBlock = blockLength / kSectorSize;
    plat::debugOut("ReadWrite new function - Create List\r\n");
    if (capacity == 0 || chipSizeMB == 0) return fail(errCode, 3003, 1);
    if (int r = waitReady(letter, errCode)) return r;

    plat::debugOut("ReadWrite new function - allocal , backup and write data\r\n");
    std::vector<RegionUnderTest> tested;
    int result;
    {
        SectorPath path(letter, transferMode);
        FillChunk fill;
        result = runPasses(path, regions, pattern, tested, fill, errCode);
        if (result != 0) restoreRest(path, tested, fill);
    }
    plat::debugOut("  read_write-->End");
    return result;
}

int ReadWriteHeadTail(uint8_t letter, uint32_t capacity, uint8_t, uint8_t transferMode, uint32_t chipSizeMB,
                      int32_t, uint16_t* errCode, const TSlotData*, uint32_t* sectorsPerBlock) {
    return ReadWriteRegions(letter, capacity, transferMode, chipSizeMB, HeadTailRegions(capacity),
                            FindPatternResource(kTestPatternType, kTestPatternId), errCode, sectorsPerBlock);
}

int ReadWriteDieBoundary(uint8_t letter, uint32_t capacity, uint8_t, uint8_t transferMode, uint32_t chipSizeMB,
                         int32_t, uint16_t* errCode, const TSlotData* slot, uint32_t* sectorsPerBlock) {
    if (!slot) return errCode ? fail(errCode, 3003, 1) : 1;
    const uint8_t* end = slot->DriveLetters + slot->LetterCount;
    const uint8_t lun = static_cast<uint8_t>(std::find(slot->DriveLetters, end, letter) - slot->DriveLetters);
    // A LUN whose place in the flash is not known tests only its own first sectors.
    const std::optional<uint32_t> start = LunFlashStart(*slot, lun, capacity);
    const auto regions = RegionsInLun(start ? DieBoundaryRegions(*slot) : std::vector<TTestRegion>{},
                                      start.value_or(0), capacity);
    return ReadWriteRegions(letter, capacity, transferMode, chipSizeMB, regions,
                            FindPatternResource(kTestPatternType, kTestPatternId), errCode, sectorsPerBlock);
}
