/*
 * Computes where the areas of a FAT volume go, purely from numbers and without touching a disk.
 * The three layout functions work in a fixed order, since each step feeds the next: cluster size,
 * FAT size, then a reserved area chosen to align the data, and finally the check in finish.
 * Lengths and the fields named Sectors count drive blocks. fat32ClusterSize runs the FAT32 layout
 * repeatedly with a falling cap.
 */
#include "media/fat_layout.h"

#include "media/fat_format.h"

namespace {

constexpr uint32_t kRootEntries = 512;

// Stops at 128 even for larger values: 5 gives 8, 300 gives 128.
uint32_t powerOfTwoAtLeast(uint32_t value) {
    uint32_t p = 1;
    while (p < value && p < 128) p <<= 1;
    return p;
}

uint32_t withRequested(uint32_t automatic, uint32_t requested) {
    return requested > automatic ? requested : automatic;
}

// FAT size for `entriesPerSector` entries per block: a first estimate from all of `space`, then
// refined while the FATs themselves take room from the data area.
uint32_t fatSectors(uint64_t space, uint32_t cluster, uint32_t entriesPerSector) {
    auto estimate = [&](uint64_t data) {
        // The added entriesPerSector + 1 covers the two reserved entries and the rounding up. With
        // 256 entries per block, 254 clusters fit in one block and 255 need two.
        return uint32_t(((data + cluster - 1) / cluster + entriesPerSector + 1) / entriesPerSector);
    };
    auto refine = [&](uint32_t f) {
        uint64_t used = 2ull * f;
        uint64_t data = space > used ? space - used : 0;
        return uint32_t((data / cluster + entriesPerSector + 1) / entriesPerSector);
    };
    uint32_t f = estimate(space);
    // Stops when the size no longer shrinks, after ten rounds at most. For 10000 blocks, one block
    // per cluster and 256 entries, the estimate of 40 falls to 39 and stays there.
    for (int round = 0; round < 10; ++round) {
        uint32_t next = refine(f);
        if (f <= next) break;
        f = next;
    }
    return f;
}

uint32_t roundUp(uint32_t value, uint32_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// The cluster count of a layout, 0 when the areas before the data leave no cluster.
int finish(uint32_t length, uint32_t copies, TFatLayout& layout) {
    uint64_t meta = uint64_t(layout.ReservedSectors) + uint64_t(copies) * layout.FatSectors + layout.RootSectors;
    // The reserved count must fit its 16-bit boot sector field, and at least one whole cluster
    // must remain. The 64-bit sum keeps large FATs from wrapping past this test.
    if (layout.ReservedSectors > 0xFFFF || meta + layout.SectorsPerCluster > length) return kFormatTooSmall;
    layout.ClusterCount = uint32_t((length - meta) / layout.SectorsPerCluster);
    return 0;
}

}  // namespace

uint32_t fixedRootSectors(uint32_t sectorsPerBlock) {
    return kRootEntries / 16 / sectorsPerBlock;
}

int fat12Layout(uint32_t length, uint32_t spb, uint32_t requested, TFatLayout& layout) {
    layout = {};
    layout.SectorsPerCluster = withRequested(powerOfTwoAtLeast((uint64_t(length) + 4084) / 4085), requested);
    if (layout.SectorsPerCluster > 128) layout.SectorsPerCluster = 128;
    // A FAT12 entry takes one and a half bytes, hence 3/1024 of a 512-byte sector, rounded up:
    // 2880 one-sector clusters need 9 sectors.
    layout.FatSectors = uint32_t(((uint64_t(length) / layout.SectorsPerCluster + 2) * 3 + 1023) / 1024);
    layout.RootSectors = fixedRootSectors(spb);
    // Makes the data area start at a multiple of 8 blocks and reserves 2 to 9. With 9 FAT sectors
    // and 32 root sectors the result is 6, and 6 + 18 + 32 = 56.
    layout.ReservedSectors = 9 - ((layout.RootSectors + 2 * layout.FatSectors + 1) % 8);
    return finish(length, 2, layout);
}

int fat16Layout(uint32_t length, uint32_t spb, uint32_t requested, uint8_t formatType, TFatLayout& layout) {
    layout = {};
    layout.SectorsPerCluster = withRequested(powerOfTwoAtLeast((uint64_t(length) + 65524) / 65525), requested);
    if (layout.SectorsPerCluster > 128) layout.SectorsPerCluster = 128;
    layout.RootSectors = fixedRootSectors(spb);
    // Keeps the subtraction in the next line from going below zero.
    if (length < layout.RootSectors + 1) return kFormatTooSmall;
    uint32_t f = fatSectors(length - layout.RootSectors - 1, layout.SectorsPerCluster, 256 * spb);
    if (spb == 1) f = roundUp(f, 4);
    if (formatType != 0 && formatType != 2) {
        // Padded in 512-byte sectors so that the data area lands on the same flash page whatever
        // the cluster count, then counted in blocks.
        if (f < 256)
            f = 256;
        else if (f < 512)
            f = 512;
        else if (f < 1024)
            f = 1024;
        f /= spb;
    }
    layout.FatSectors = f;
    uint32_t align = 32 / spb;
    // Same method as for FAT12, here with a multiple of 32 sectors. The trailing + 1 keeps the
    // result at 2 or more.
    layout.ReservedSectors = align - ((layout.RootSectors + 2 * f + 1) % align) + 1;
    return finish(length, 2, layout);
}

int fat32Layout(uint32_t length, uint32_t spb, uint32_t requested, uint32_t clusterLimit, uint8_t formatType,
                uint32_t flashUnit, TFatLayout& layout) {
    layout = {};
    uint32_t c = 64;
    // The limits are divided by spb so that they mean the same volume size in bytes, while c
    // itself stays a count of blocks.
    if (length < 0x20000 / spb)
        c = 1;
    else if (length < 0x40000 / spb)
        c = 2;
    else if (length < 0x80000 / spb)
        c = 4;
    else if (length < 0x1000000 / spb)
        c = 8;
    else if (length < 0x2000000 / spb)
        c = 16;
    else if (length < 0x4000000 / spb)
        c = 32;
    c = withRequested(c, requested);
    if (formatType == 1 && c < 32) c = 32;
    // The cap comes last so that it overrides both the requested size and the minimum of 32;
    // fat32ClusterSize relies on that to make progress.
    if (clusterLimit != 0 && c > clusterLimit) c = clusterLimit;
    layout.SectorsPerCluster = c;
    uint32_t backup = 8 / spb;
    if (length < 2 * backup) return kFormatTooSmall;
    uint32_t f = fatSectors(length - 2 * backup, c, 128 * spb);
    if (spb == 1) f = roundUp(f, 8);
    layout.FatSectors = f;
    if (formatType == 0 || formatType == 2) {
        // Data area on a multiple of 32 sectors after the boot sector.
        uint32_t align = 32 / spb;
        // FAT32 has no fixed root, so just the FATs count: with f = 1000 and 512-byte blocks, 48 +
        // 2000 = 2048.
        layout.ReservedSectors = 64 / spb - (2 * f) % align;
    } else {
        uint64_t g = GetFlashAlignedDataStart(flashUnit, f);
        uint64_t before = 2ull * f + c + 8064;
        // Also catches the 0 that GetFlashAlignedDataStart returns for a missing unit or an
        // overflow, and prevents a negative difference below. With a unit of 8192, f = 1000 and c
        // = 32, g is 16384, before is 10096 and 6288 blocks are reserved.
        if (g < before + 2 * backup) return kFormatNoFlashAlignment;
        layout.ReservedSectors = uint32_t(g - before);
        if (layout.ReservedSectors > 0xFFFF) return kFormatNoFlashAlignment;
    }
    return finish(length, 2, layout);
}

uint32_t fat32ClusterSize(uint32_t length, uint32_t spb, uint32_t requested, uint8_t formatType, uint32_t flashUnit) {
    uint32_t limit = 0;
    for (;;) {
        TFatLayout layout;
        if (fat32Layout(length, spb, requested, limit, formatType, flashUnit, layout)) return layout.SectorsPerCluster;
        if (layout.ClusterCount >= kFat16ClusterLimit) return layout.SectorsPerCluster;
        // Must come before the halving, because a limit of 0 would mean no cap and the loop would
        // start over. For 1,000,000 sectors and a request of 32, the sizes 32 and 16 give too few
        // clusters and 8 is returned.
        if (layout.SectorsPerCluster == 1) return 0;
        limit = layout.SectorsPerCluster / 2;
    }
}

uint32_t GetFlashAlignedDataStart(uint32_t flashUnit, uint32_t fatSectors) {
    if (flashUnit == 0) return 0;
    uint64_t g = uint64_t(flashUnit) * ((2ull * fatSectors + 8191 + flashUnit) / flashUnit);
    return g > 0xFFFFFFFFull ? 0 : uint32_t(g);
}
