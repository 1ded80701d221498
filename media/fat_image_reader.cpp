/*
 * Finds the FAT volume on a disk, derives its geometry and looks up FAT32 entries. Mount fills the
 * public fields from the boot sector and discards the cached window; Fat32Entry depends on
 * FatStart and FatSize, so Mount has to succeed first. Lookups close to each other are served from
 * one loaded piece of the FAT without another disk read.
 */
#include "media/fat_image_reader.h"

#include <cstring>

#include "device/byte_order.h"

namespace {

constexpr uint32_t kPieceSectors = 64;

bool hasBootSignature(const uint8_t* s) {
    return s[510] == 0x55 && s[511] == 0xAA;
}
bool hasJump(const uint8_t* s) {
    return s[0] == 0xEB || s[0] == 0xE9;
}

}  // namespace

TFatImageReader::TFatImageReader(SectorDisk& disk)
    : disk_(disk), window_(new uint8_t[kWindowSectors * SectorDisk::kSectorBytes]) {}

// Splits a read into pieces of at most 64 sectors, so 100 sectors become 64 and 36. A count of 0
// succeeds without a read.
int TFatImageReader::ReadSectors(uint32_t lba, uint32_t count, uint8_t* buffer) {
    for (uint32_t done = 0; done < count; done += kPieceSectors) {
        const uint32_t n = count - done < kPieceSectors ? count - done : kPieceSectors;
        if (disk_.read(lba + done, n, buffer + size_t(done) * SectorDisk::kSectorBytes) != 0) return 1;
    }
    return 0;
}

int TFatImageReader::Mount() {
    VolumePresent = false;
    windowLoaded_ = false;
    if (ReadSectors(0, 1, BootSector) != 0) return 1;
    if (!hasBootSignature(BootSector)) return 0;
    VolumeStart = 0;
    if (!hasJump(BootSector)) {
        // Without a jump, sector 0 is taken as an MBR; offset 454 holds the start sector of its
        // first partition entry. The other entries are not tried.
        VolumeStart = little32(BootSector + 454);
        if (ReadSectors(VolumeStart, 1, BootSector) != 0) return 2;
        if (!hasBootSignature(BootSector)) return 3;
        if (!hasJump(BootSector)) return 4;
    }
    // Set before the type and geometry checks, so results 5 to 8 also come back with VolumePresent
    // true.
    VolumePresent = true;
    const uint8_t* b = BootSector;
    FatSize = little16(b + 22) ? little16(b + 22) : little32(b + 36);
    ReservedSectors = little16(b + 14);
    FatCopies = b[16];
    RootSectors = little16(b + 17) / 16;
    TotalSectors = little16(b + 19) ? little16(b + 19) : little32(b + 32);
    SectorsPerCluster = b[13];
    if (std::memcmp(b + 54, "FAT12   ", 8) == 0)
        FatKind = 12;
    else if (std::memcmp(b + 54, "FAT16   ", 8) == 0)
        FatKind = 16;
    else if (std::memcmp(b + 82, "FAT32   ", 8) == 0)
        FatKind = 32;
    else
        return 5;
    if (RootSectors == 0 && FatKind != 32) return 6;
    const uint64_t meta = ReservedSectors + uint64_t(FatCopies) * FatSize + RootSectors;
    // Zero stands for a geometry that cannot be divided or whose metadata exceeds the volume; the
    // consistency test below turns it into result 7.
    ClusterCount =
        SectorsPerCluster == 0 || meta > TotalSectors ? 0 : uint32_t((TotalSectors - meta) / SectorsPerCluster);
    FirstDataSector = uint32_t(VolumeStart + meta);
    FatStart = VolumeStart + ReservedSectors;
    RootCluster = FatKind == 32 ? little32(b + 44) : 0;
    // This must follow the FirstDataSector computation: a FAT32 root lies inside the data area,
    // and counting it in meta would shift the data start.
    if (FatKind == 32 && RootSectors == 0) RootSectors = SectorsPerCluster;
    const bool consistent = little16(b + 11) == 512 && FatCopies != 0 && FatSize != 0 && SectorsPerCluster != 0 &&
                            SectorsPerCluster <= 128 && ClusterCount != 0;
    if (!consistent) return 7;
    if ((FatKind == 12 && ClusterCount > 4085) || (FatKind == 16 && ClusterCount > 0xFFF5)) return 8;
    return 0;
}

int TFatImageReader::Fat32Entry(uint32_t cluster, uint32_t& entry) {
    // A FAT of 8 sectors holds 1024 entries, so cluster 1023 is accepted and 1024 gives 6.
    if (cluster > 0x7FFFFFFF || uint64_t(cluster) * 4 >= uint64_t(FatSize) * SectorDisk::kSectorBytes) return 6;
    const uint32_t sector = FatStart + cluster * 4 / SectorDisk::kSectorBytes;
    if (!windowLoaded_ || sector < windowStart_ || sector >= windowStart_ + kWindowSectors) {
        // Windows start at multiples of 256 sectors within the FAT. Cluster 40000 lies in FAT
        // sector 312, so the window starts at 256 and the entry is at byte 28928.
        windowStart_ = FatStart + (sector - FatStart) / kWindowSectors * kWindowSectors;
        const uint32_t fatEnd = FatStart + FatSize;
        // The last window is cut at the end of the FAT.
        const uint32_t count = fatEnd - windowStart_ < kWindowSectors ? fatEnd - windowStart_ : kWindowSectors;
        windowLoaded_ = ReadSectors(windowStart_, count, window_.get()) == 0;
        if (!windowLoaded_) return 3;
    }
    const uint64_t offset = uint64_t(cluster) * 4 - uint64_t(windowStart_ - FatStart) * SectorDisk::kSectorBytes;
    if (offset + 4 > uint64_t(kWindowSectors) * SectorDisk::kSectorBytes) return 6;
    entry = little32(window_.get() + offset);
    return 0;
}
