/*
 * Compares an image file with a removable drive and gives 0 on a match, or a code that tells which
 * step ended it. The entry point queries the block unit, allocates the buffers and looks for a
 * boot sector in the image. Without one the file goes through the raw compare; with one the FAT
 * compare walks the volume region by region. There the layout comes from mounting the drive, while
 * the image's size sets the end.
 */
#include <algorithm>
#include <cstring>

#include "media/compare_support.h"
#include "media/fat_image_reader.h"
#include "device/byte_order.h"
#include "platform/fs/fs.h"
#include "platform/sys/clock.h"

namespace {

constexpr uint32_t kEndOfChain = 0x0FFFFFFF;
// A directory holds at most 65536 entries of 32 bytes.
constexpr uint32_t kMaxDirectorySectors = 65536 * 32 / 512;

// The boot sector of a removable image: sector 0, or the partition's when sector 0 is an MBR.
// 0 (isFat tells whether one was found); 4-8 as the compare's codes.
int findImageBootSector(const char* path, bool& isFat, uint32_t& partitionStart, uint16_t* error) {
    HostImageFile image(path);
    if (!image.isOpen()) return compareFailure(error, kErrImageFile, 3);
    uint8_t sector[512] = {};
    if (image.readAt(sector, 512, 0) != HostImageFile::kRead) return compareFailure(error, kErrReadImage, 4);
    isFat = sector[510] == 0x55 && sector[511] == 0xAA;
    partitionStart = 0;
    // A boot sector opens with the x86 jump 0xEB or 0xE9; another first byte makes sector 0 an
    // MBR. Offset 454 is 446 + 8, the start sector in its first partition entry: bytes 00 20 00 00
    // give 8192.
    if (isFat && sector[0] != 0xEB && sector[0] != 0xE9) {
        partitionStart = little32(sector + 454);
        const HostImageFile::Read read = image.readAt(sector, 512, uint64_t(partitionStart) * 512);
        if (read != HostImageFile::kRead)
            return compareFailure(error, kErrReadImage, read == HostImageFile::kFailed ? 5 : 6);
        if (sector[510] != 0x55 || sector[511] != 0xAA) return 7;
        if (sector[0] != 0xEB && sector[0] != 0xE9) return 8;
    }
    return 0;
}

int compareFatImage(SectorDisk& disk, const char* path, uint32_t partitionStart, uint32_t unit, CompareBuffers& buffers,
                    uint16_t* error) {
    const auto size = plat::fs::fileSize(path);
    if (!size) return compareFailure(error, kErrImageFile, 9);
    HostImageFile image(path);
    if (!image.isOpen()) return compareFailure(error, kErrImageFile, 10);
    const uint32_t imageSectors = sectorsOfBytes(*size);
    TFatImageReader drive(disk);
    if (drive.Mount() != 0 || !drive.VolumePresent) return compareFailure(error, kErrFatInformation, 11);
    uint8_t* ib = buffers.image.get();
    uint8_t* db = buffers.drive.get();
    // Image and drive share sector numbers, so one range [first, end) serves both. An empty range
    // passes with 0, as before a volume that starts at sector 0; a nonzero compare result is
    // replaced by the region's own code.
    auto region = [&](uint32_t first, uint32_t end, int code) {
        if (end <= first) return 0;
        return compareDevImageFile(&image, disk, first, end - first, ib, db, kCompareBufferBytes, unit, error) ? code
                                                                                                               : 0;
    };
    auto rootRegion = [&](uint32_t first, uint32_t count, int code) {
        return compareRootDirEntries(&image, disk, first, count, ib, db, kCompareBufferBytes, unit, error) ? code : 0;
    };

    if (int r = region(0, drive.VolumeStart, 12)) return r;
    uint8_t imageBoot[512] = {};
    if (image.readAt(imageBoot, 512, uint64_t(partitionStart) * 512) != HostImageFile::kRead)
        return compareFailure(error, kErrReadImage, 13);
    // Bytes 43 to 53 are left out: FAT12 and FAT16 keep the volume label there, so a drive with
    // another label can still match.
    if (CompareBytes(imageBoot, drive.BootSector, 43)) return compareFailure(error, kErrCompareImage, 14);
    if (CompareBytes(imageBoot + 54, drive.BootSector + 54, 512 - 54))
        return compareFailure(error, kErrCompareImage, 15);
    const uint32_t fatEnd = drive.FatStart + drive.FatCopies * drive.FatSize;
    if (int r = region(drive.FatStart, fatEnd, 16)) return r;

    if (drive.FatKind != 32) {
        if (int r = rootRegion(fatEnd, drive.RootSectors, 17)) return r;
        return region(fatEnd + drive.RootSectors, imageSectors, 25);
    }

    uint32_t cluster = drive.RootCluster;
    if (cluster < 2 || (cluster != kEndOfChain && cluster >= drive.ClusterCount + 2))
        return compareFailure(error, kErrFatInformation, 19);
    // Cluster numbers start at 2: with data from sector 100 and 8 sectors per cluster, cluster 5
    // lies at 100 + 3 * 8 = 124.
    auto clusterSector = [&](uint32_t c) { return drive.FirstDataSector + (c - 2) * drive.SectorsPerCluster; };
    // A longer root chain is damaged (a loop, most likely), however many clusters the volume claims.
    const uint32_t maxSteps =
        std::min(drive.ClusterCount, (kMaxDirectorySectors + drive.SectorsPerCluster - 1) / drive.SectorsPerCluster);
    uint32_t steps = 0;
    uint32_t lastEnd = clusterSector(cluster);
    for (;;) {
        if (++steps > maxSteps) return compareFailure(error, kErrFatInformation, 24);
        if (int r = rootRegion(clusterSector(cluster), drive.SectorsPerCluster, 20)) return r;
        lastEnd = clusterSector(cluster) + drive.SectorsPerCluster;
        uint32_t next = 0;
        // The chain is read from the drive's FAT, which the region compare above has already
        // matched against the image.
        if (drive.Fat32Entry(cluster, next) != 0) return compareFailure(error, kErrFatInformation, 22);
        if (next == kEndOfChain || next >= drive.ClusterCount + 2 || next <= 2) break;
        // Clusters that a forward link skips are compared as a plain region: a link from 2 to 5
        // covers 3 and 4 here. Adjacent clusters leave no gap.
        if (next != cluster + 1 && clusterSector(next) > lastEnd) {
            if (int r = region(lastEnd, clusterSector(next), 23)) return r;
        }
        cluster = next;
    }
    return region(lastEnd, imageSectors, 25);
}

}  // namespace

int compareSourceImageRM(SectorDisk& disk, const char* path, uint16_t* error) {
    if (error == nullptr) return 1;
    if (path == nullptr || path[0] == 0) return compareFailure(error, kErrSoftware, 1);
    uint32_t unit = 0;
    uint64_t deviceSectors = 0;
    // This has to precede the reads: a DriveDisk also takes its own block unit from the capacity
    // query.
    if (!capacityUnit(disk, unit, deviceSectors)) return compareFailure(error, kErrReadCapacity, 2);
    CompareBuffers buffers;
    if (!buffers.allocateRaw()) return compareFailure(error, kErrNoPageMemory, 240);
    bool isFat = false;
    uint32_t partitionStart = 0;
    if (int r = findImageBootSector(path, isFat, partitionStart, error)) return r;
    plat::sleepMs(5);
    // In RawCodes order: 32 size, 33 open, 34 read, 35 difference, then 36 and 37 for read and
    // difference in the last piece.
    if (!isFat) return compareRawImage(disk, path, unit, buffers, {32, 33, 34, 35, 36, 37}, error);
    return compareFatImage(disk, path, partitionStart, unit, buffers, error);
}
