/*
 * Reads a FAT volume's layout from its boot sector, holds the reserved sectors, FATs and fixed
 * root in memory as one header, and writes that header back after the copying. MountVolume must
 * run first, because it fills the layout fields that loading and cluster arithmetic depend on. The
 * high hex digit of a MyCopyFiles result tells mounting or loading, copying and flushing apart.
 * The search for a free cluster's sector goes through the same mount and load but drops the header
 * without writing it.
 */
#include "media/low_level_copy.h"

#include <cstring>

#include "device/byte_order.h"
#include "platform/fs/fs.h"
#include "platform/sys/debug.h"
#include "platform/sys/messagebox.h"

namespace {

constexpr uint32_t kIoBytes = 128 * 1024;
constexpr uint32_t kHeaderPieceSectors = 64;

bool hasText(const uint8_t* at, const char* text) {
    return std::memcmp(at, text, std::strlen(text)) == 0;
}

}  // namespace

CLowLevelCopy::CLowLevelCopy() : io_(new uint8_t[kIoBytes]) {}

CLowLevelCopy::~CLowLevelCopy() {
    FreeDiskHeader();
}

void CLowLevelCopy::Reset() {
    FreeDiskHeader();
    disk_ = nullptr;
    directoriesCreated_ = filesWritten_ = 0;
    fatKind_ = 0;
    nextClusterHint_ = volumeStart_ = fatSize_ = reservedSectors_ = fatCopies_ = rootSectors_ = 0;
    totalSectors_ = sectorsPerCluster_ = clusterCount_ = firstDataSector_ = 0;
    // FAT numbers its data clusters from 2; entries 0 and 1 are reserved.
    lowestMaybeFree_ = 2;
}

int CLowLevelCopy::MyCopyFiles(SectorDisk& disk, uint32_t volumeStart, const char* path) {
    if (path == nullptr || path[0] == 0) return kCopyNoPath;
    Reset();
    // A volume the copier cannot read as FAT gets nothing written into it.
    if (int r = MountVolume(disk, volumeStart)) return 0x10 | (r & 15);
    if (int r = LoadDiskHeader()) return 0x10 | (r & 15);
    // The root of a FAT32 volume is an ordinary cluster chain, entered here at cluster 2; 0 stands
    // for the fixed root of FAT12 and FAT16.
    if (int r = CopyFolder(plat::fs::hostPath(path), fatKind_ == 32 ? 2 : 0)) {
        FreeDiskHeader();
        return 0x20 | (r & 15);
    }
    ClearUnusedClusters(nextClusterHint_);
    if (int r = FlushDiskHeader()) {
        FreeDiskHeader();
        return 0x30 | (r & 15);
    }
    plat::debugOut("CLowLevelCopy::MyCopyFiles, TotalDir= %u, TotalFile= %u", directoriesCreated_, filesWritten_);
    return 0;
}

int CLowLevelCopy::MountVolume(SectorDisk& disk, uint32_t volumeStart) {
    disk_ = &disk;
    volumeStart_ = volumeStart;
    uint8_t* boot = io_.get();
    std::memset(boot, 0, 6 * 512);
    if (disk.read(volumeStart, 6, boot) != 0) return 1;

    fatSize_ = little16(boot + 22);
    // A zero 16-bit field means that the value is in the 32-bit one. The total sector count below
    // follows the same rule.
    if (fatSize_ == 0) fatSize_ = little32(boot + 36);
    reservedSectors_ = little16(boot + 14);
    fatCopies_ = boot[16];
    // A sector holds 16 directory entries of 32 bytes, so 512 root entries take 32 sectors.
    rootSectors_ = little16(boot + 17) / 16;
    totalSectors_ = little16(boot + 19);
    if (totalSectors_ == 0) totalSectors_ = little32(boot + 32);
    sectorsPerCluster_ = boot[13];
    // With 1 reserved sector, 2 FATs of 20 and 32 root sectors, meta is 73; a volume of 20480
    // sectors with 4 per cluster then has 5101 clusters. Metadata larger than the volume gives 0
    // clusters instead of a wrapped subtraction, and the field check below refuses that.
    const uint64_t meta = reservedSectors_ + uint64_t(fatCopies_) * fatSize_ + rootSectors_;
    clusterCount_ =
        sectorsPerCluster_ == 0 || meta > totalSectors_ ? 0 : uint32_t((totalSectors_ - meta) / sectorsPerCluster_);
    firstDataSector_ = uint32_t(volumeStart + meta);

    if (hasText(boot + 54, "FAT12   "))
        fatKind_ = 12;
    else if (hasText(boot + 54, "FAT16   "))
        fatKind_ = 16;
    else if (hasText(boot + 82, "FAT32   "))
        fatKind_ = 32;
    else
        return 2;
    // On FAT32 cluster 2 already belongs to the root, so the hint starts behind it.
    nextClusterHint_ = fatKind_ == 32 ? 3 : 2;

    const bool signature = boot[510] == 0x55 && boot[511] == 0xAA && (boot[0] == 0xEB || boot[0] == 0xE9);
    const bool fields = little16(boot + 11) == 512 && fatCopies_ != 0 && fatSize_ != 0 && sectorsPerCluster_ != 0 &&
                        sectorsPerCluster_ <= 128 && clusterCount_ != 0;
    const bool countFitsKind = (fatKind_ != 12 || clusterCount_ < 4086) && (fatKind_ != 16 || clusterCount_ < 0xFFF6);
    // Every cluster's entry must lie inside the FAT held in memory.
    const uint64_t fatBits = fatKind_ == 32 ? 32 : fatKind_;
    // The 2 added are the reserved entries. In a FAT16 volume of 5101 clusters, 5103 entries need
    // 81648 bits, and a FAT of 20 sectors offers 81920.
    const bool fatHoldsClusters = (uint64_t(clusterCount_) + 2) * fatBits <= uint64_t(fatSize_) * 512 * 8;
    return signature && fields && countFitsKind && fatHoldsClusters ? 0 : 3;
}

int CLowLevelCopy::LoadDiskHeader() {
    plat::debugOut("CLowLevelCopy::LoadDiskHeader---Start");
    // A header still in memory is refused, not replaced; Reset or FreeDiskHeader has to come
    // first.
    if (!header_.empty()) return 1;
    headerSectors_ = reservedSectors_ + fatCopies_ * fatSize_ + rootSectors_;
    // Rounds up to 8 sectors, or 4096 bytes: a header of 73 sectors gets room for 80.
    headerAllocated_ = (headerSectors_ + 7) / 8 * 8;
    const size_t bytes = size_t(headerAllocated_) * 512;
    // Every sector of the header is read from the volume; the rounding after it comes zero.
    header_ = plat::PageMemory(bytes);
    if (header_.empty()) {
        char text[128];
        std::snprintf(text, sizeof text, "%d: %s (%zu)\r\n", 2268, "Cannot allocate page memory!", bytes);
        plat::messageBox(text, "", plat::mb::Ok | plat::mb::IconError);
        return 10;
    }
    for (uint32_t done = 0; done < headerSectors_; done += kHeaderPieceSectors) {
        uint32_t n = headerSectors_ - done < kHeaderPieceSectors ? headerSectors_ - done : kHeaderPieceSectors;
        if (disk_->read(volumeStart_ + done, n, header_.data() + size_t(done) * 512) != 0) return 4;
    }
    plat::debugOut("CLowLevelCopy::LoadDiskHeader---End");
    return 0;
}

// Writes the sectors that were loaded, without the rounding behind them. The header is released
// here only on success; after a failed write it stays held and the caller frees it.
int CLowLevelCopy::FlushDiskHeader() {
    plat::debugOut("CLowLevelCopy::FlushDiskHeader---Start");
    if (header_.empty()) return 1;
    for (uint32_t done = 0; done < headerSectors_; done += kHeaderPieceSectors) {
        uint32_t n = headerSectors_ - done < kHeaderPieceSectors ? headerSectors_ - done : kHeaderPieceSectors;
        if (disk_->write(volumeStart_ + done, n, header_.data() + size_t(done) * 512) != 0) return 2;
    }
    FreeDiskHeader();
    plat::debugOut("CLowLevelCopy::FlushDiskHeader---End");
    return 0;
}

void CLowLevelCopy::FreeDiskHeader() {
    header_ = {};
    headerSectors_ = headerAllocated_ = 0;
}

uint32_t CLowLevelCopy::GetFreeClusterSector(SectorDisk& disk) {
    auto sectors = std::make_unique<uint8_t[]>(36 * 512);
    if (disk.read(0, 36, sectors.get()) != 0) return 0;
    uint32_t start = 0;
    // Without a FAT name at either offset, sector 0 is taken as a partition table, and the first
    // entry with a nonzero type gives the volume's start. If there is none, start stays 0 and
    // MountVolume decides.
    if (!hasText(sectors.get() + 54, "FAT") && !hasText(sectors.get() + 82, "FAT")) {
        for (int i = 0; i < 4; ++i) {
            const uint8_t* entry = sectors.get() + 446 + 16 * i;
            if (entry[4] != 0) {
                start = little32(entry + 8);
                break;
            }
        }
    }
    Reset();
    if (MountVolume(disk, start) != 0 || LoadDiskHeader() != 0) {
        FreeDiskHeader();
        return 0;
    }
    const uint32_t cluster = FindFreeCluster();
    FreeDiskHeader();
    return cluster == 0 ? 0 : ClusterToSector(cluster);
}
