/*
 * Compares an image file with the contents of a drive in one of three ways: piece by piece from
 * sector 0, as a floppy held whole in memory, or region by region along the FAT layout found on
 * the drive. The entry points check their arguments, allocate the two buffers and choose the way;
 * a further one compares a file placed at a given sector. The first failure ends the compare: the
 * returned code names the step, and fail stores the kind of error in *error.
 */
#include <cstring>
#include <memory>
#include <new>

#include "media/fat_image_reader.h"
#include "media/image_compare.h"
#include "media/le_bytes.h"
#include "platform/fs/fs.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

// 64 sectors of 512 bytes make 32 KB, the size of both buffers outside the floppy compare.
constexpr uint32_t kPieceSectors = 64;
constexpr uint32_t kBufferBytes = kPieceSectors * SectorDisk::kSectorBytes;
constexpr uint32_t kEndOfChain = 0x0FFFFFFF;

struct Buffers {
    std::unique_ptr<uint8_t[]> image;
    std::unique_ptr<uint8_t[]> drive;
    // nothrow turns a lack of memory into false, which the callers report with a code. If just one
    // buffer was obtained, it is released with the struct.
    bool allocate(size_t bytes) {
        image.reset(new (std::nothrow) uint8_t[bytes]);
        drive.reset(new (std::nothrow) uint8_t[bytes]);
        return image && drive;
    }
};

// Stores and returns in one step so that callers can write "return fail(...)". error must not be
// null; the entry points check that first.
int fail(uint16_t* error, uint16_t id, int code) {
    *error = id;
    return code;
}

// Rounds up: 513 bytes take 2 sectors.
uint32_t sectorsOf(uint64_t bytes) {
    return uint32_t((bytes + SectorDisk::kSectorBytes - 1) / SectorDisk::kSectorBytes);
}

// unit is the drive's block length in 512-byte sectors, so 4096-byte blocks give 8. Refusing
// lengths below 512 keeps unit from being 0, which the later divisions by it rely on.
bool capacityUnit(SectorDisk& disk, uint32_t& unit, uint64_t& deviceSectors) {
    uint32_t blocks = 0, length = 0;
    if (disk.capacity(blocks, length) != 0 || length < SectorDisk::kSectorBytes) return false;
    unit = length / SectorDisk::kSectorBytes;
    deviceSectors = uint64_t(unit) * blocks;
    return true;
}

// Return codes of compareRawImage, which differ between its two callers. They are filled in by
// position, so the order of the members matters. drive and driveLast also stand for a failed read
// of the image; *error tells the two cases apart.
struct RawCodes {
    int size, open, drive, differs, driveLast, differsLast;
};

// The image's sectors from 0 against the drive's; the last piece compares only the bytes the
// image still has.
int compareRawImage(SectorDisk& disk, const char* path, uint32_t unit, Buffers& buffers, const RawCodes& codes,
                    uint16_t* error) {
    const auto fileSize = plat::fs::fileSize(path);
    if (!fileSize) return fail(error, kErrImageFile, codes.size);
    HostImageFile image(path);
    if (!image.isOpen()) return fail(error, kErrImageFile, codes.open);
    const uint64_t size = *fileSize;
    for (uint64_t offset = 0; offset < size; offset += kBufferBytes) {
        // True just for a short final piece. An image of exactly 64 KB is compared as two full
        // pieces and reports the codes without Last.
        const bool last = size - offset < kBufferBytes;
        const uint32_t bytes = last ? uint32_t(size - offset) : kBufferBytes;
        const uint32_t sector = uint32_t(offset / SectorDisk::kSectorBytes);
        // The drive is read in whole blocks of its own: with unit 8, a rest of 5000 bytes is 10
        // sectors, read as 16. The surplus is not compared.
        const uint32_t sectors = last ? (sectorsOf(bytes) + unit - 1) / unit * unit : kPieceSectors;
        std::memset(buffers.image.get(), 0, kBufferBytes);
        // The fills differ so that bytes neither read delivered cannot pass as equal.
        std::memset(buffers.drive.get(), 0xFF, kBufferBytes);
        if (image.readAt(buffers.image.get(), bytes, offset) != HostImageFile::kRead)
            return fail(error, kErrReadImage, last ? codes.driveLast : codes.drive);
        plat::debugOut(last ? "read 6" : "read 5");
        if (disk.read(sector, sectors, buffers.drive.get()) != 0)
            return fail(error, kErrFlashRead, last ? codes.driveLast : codes.drive);
        if (CompareBytes(buffers.image.get(), buffers.drive.get(), bytes) != 0)
            return fail(error, kErrCompareImage, last ? codes.differsLast : codes.differs);
    }
    return 0;
}

// Reads the image and then the drive completely before comparing. The length asked of the image is
// the device's size, not the file's.
int compareFloppy(SectorDisk& disk, const char* path, uint64_t deviceSectors, uint32_t unit, uint16_t* error) {
    const size_t bytes = size_t(deviceSectors) * SectorDisk::kSectorBytes;
    Buffers buffers;
    if (!buffers.allocate(bytes)) return fail(error, kErrNoPageMemory, 16);
    HostImageFile image(path);
    if (!image.isOpen()) return fail(error, kErrImageFile, 3);
    std::memset(buffers.image.get(), 0, bytes);
    if (image.readAt(buffers.image.get(), uint32_t(bytes), 0) != HostImageFile::kRead)
        return fail(error, kErrReadImage, 4);
    std::memset(buffers.drive.get(), 0xFF, bytes);
    for (uint64_t sector = 0; sector < deviceSectors; sector += kPieceSectors) {
        const bool last = deviceSectors - sector < kPieceSectors;
        const uint32_t count = last ? uint32_t(deviceSectors - sector) : kPieceSectors;
        plat::debugOut(last ? "read 5" : "read 4");
        // A count that is not a whole number of drive blocks is not sent to the disk and is
        // reported like a failed read.
        if (count % unit != 0 || disk.read(uint32_t(sector), count, buffers.drive.get() + sector * 512) != 0)
            return fail(error, kErrFlashRead, last ? 6 : 5);
    }
    const uint8_t* a = buffers.image.get();
    const uint8_t* b = buffers.drive.get();
    // 9728 is the start of sector 19 and 0x6600 that of sector 51, so the loop below walks 16384 /
    // 32 = 512 entries.
    constexpr size_t kRoot = 9728, kRootEnd = 0x6600;
    // Must precede the last compare, where bytes - kRootEnd would otherwise wrap around.
    if (bytes < kRootEnd) return fail(error, kErrCompareImage, 9);
    // Bytes 43 to 53 are left out: a FAT12/16 boot sector keeps its volume label there.
    if (CompareBytes(a, b, 43) || CompareBytes(a + 54, b + 54, kRoot - 54)) return fail(error, kErrCompareImage, 7);
    for (size_t entry = kRoot; entry < kRootEnd; entry += 32) {
        // Bytes 18 and 19 of a directory entry hold the last access date, which can change when a
        // file is merely read, so they are left out.
        if (CompareBytes(a + entry, b + entry, 18) || CompareBytes(a + entry + 20, b + entry + 20, 12))
            return fail(error, kErrCompareImage, 8);
    }
    if (CompareBytes(a + kRootEnd, b + kRootEnd, uint32_t(bytes - kRootEnd))) return fail(error, kErrCompareImage, 9);
    return 0;
}

// The boot sector of a removable image: sector 0, or the partition's when sector 0 is an MBR.
// 0 (isFat tells whether one was found); 4-8 as the compare's codes.
int findImageBootSector(const char* path, bool& isFat, uint32_t& partitionStart, uint16_t* error) {
    HostImageFile image(path);
    if (!image.isOpen()) return fail(error, kErrImageFile, 3);
    uint8_t sector[512] = {};
    if (image.readAt(sector, 512, 0) != HostImageFile::kRead) return fail(error, kErrReadImage, 4);
    // The 55 AA mark alone decides. Without it partitionStart stays 0 and the caller falls back to
    // the raw compare.
    isFat = sector[510] == 0x55 && sector[511] == 0xAA;
    partitionStart = 0;
    // A boot sector opens with a jump, EB or E9; another first byte is taken to mean a partition
    // table. Offset 454 is 446 + 8, the start sector in the first partition entry.
    if (isFat && sector[0] != 0xEB && sector[0] != 0xE9) {
        partitionStart = getLe32(sector + 454);
        const HostImageFile::Read read = image.readAt(sector, 512, uint64_t(partitionStart) * 512);
        if (read != HostImageFile::kRead) return fail(error, kErrReadImage, read == HostImageFile::kFailed ? 5 : 6);
        if (sector[510] != 0x55 || sector[511] != 0xAA) return 7;
        if (sector[0] != 0xEB && sector[0] != 0xE9) return 8;
    }
    return 0;
}

// Follows the volume: the sectors before it, boot sector, FATs, root directory, data. The
// positions come from the volume mounted on the drive, while partitionStart just locates the
// image's boot sector. Matching the boot sectors before the FATs shows that the drive's layout can
// be applied to the image too.
int compareFatImage(SectorDisk& disk, const char* path, uint32_t partitionStart, uint32_t unit, Buffers& buffers,
                    uint16_t* error) {
    const auto size = plat::fs::fileSize(path);
    if (!size) return fail(error, kErrImageFile, 9);
    HostImageFile image(path);
    if (!image.isOpen()) return fail(error, kErrImageFile, 10);
    const uint32_t imageSectors = sectorsOf(*size);
    TFatImageReader drive(disk);
    if (drive.Mount() != 0 || !drive.VolumePresent) return fail(error, kErrFatInformation, 11);
    uint8_t* ib = buffers.image.get();
    uint8_t* db = buffers.drive.get();
    // An empty or reversed range counts as equal, so callers need not test for one; a volume that
    // starts at sector 0 has nothing before it. A nonzero result is replaced by the caller's code
    // for the step.
    auto region = [&](uint32_t first, uint32_t end, int code) {
        if (end <= first) return 0;
        return compareDevImageFile(&image, disk, first, end - first, ib, db, kBufferBytes, unit, error) ? code : 0;
    };
    auto rootRegion = [&](uint32_t first, uint32_t count, int code) {
        return compareRootDirEntries(&image, disk, first, count, ib, db, kBufferBytes, unit, error) ? code : 0;
    };

    if (int r = region(0, drive.VolumeStart, 12)) return r;
    uint8_t imageBoot[512] = {};
    if (image.readAt(imageBoot, 512, uint64_t(partitionStart) * 512) != HostImageFile::kRead)
        return fail(error, kErrReadImage, 13);
    if (CompareBytes(imageBoot, drive.BootSector, 43)) return fail(error, kErrCompareImage, 14);
    if (CompareBytes(imageBoot + 54, drive.BootSector + 54, 512 - 54)) return fail(error, kErrCompareImage, 15);
    const uint32_t fatEnd = drive.FatStart + drive.FatCopies * drive.FatSize;
    if (int r = region(drive.FatStart, fatEnd, 16)) return r;

    // On FAT12 and FAT16 the root directory is a fixed area right behind the FATs, so no chain has
    // to be followed.
    if (drive.FatKind != 32) {
        if (int r = rootRegion(fatEnd, drive.RootSectors, 17)) return r;
        return region(fatEnd + drive.RootSectors, imageSectors, 25);
    }

    uint32_t cluster = drive.RootCluster;
    // Cluster numbers run from 2 to ClusterCount + 1, because the first two FAT entries belong to
    // no cluster.
    if (cluster < 2 || (cluster != kEndOfChain && cluster >= drive.ClusterCount + 2))
        return fail(error, kErrFatInformation, 19);
    // Cluster 2 is the first in the data area, hence the minus 2.
    auto clusterSector = [&](uint32_t c) { return drive.FirstDataSector + (c - 2) * drive.SectorsPerCluster; };
    uint32_t steps = 0;
    uint32_t lastEnd = clusterSector(cluster);
    for (;;) {
        // A chain cannot hold more clusters than the volume has, so this count stops one that
        // loops back on itself.
        if (++steps > drive.ClusterCount) return fail(error, kErrFatInformation, 24);
        if (int r = rootRegion(clusterSector(cluster), drive.SectorsPerCluster, 20)) return r;
        lastEnd = clusterSector(cluster) + drive.SectorsPerCluster;
        uint32_t next = 0;
        if (drive.Fat32Entry(cluster, next) != 0) return fail(error, kErrFatInformation, 22);
        // The end mark, a number past the last cluster and 0 to 2 all end the walk without an
        // error.
        if (next == kEndOfChain || next >= drive.ClusterCount + 2 || next <= 2) break;
        // Clusters between two parts of the root directory hold other data and are compared as
        // plain sectors. If the chain goes from 2 to 5 with 8 sectors per cluster, the 16 sectors
        // of clusters 3 and 4 are compared here.
        if (next != cluster + 1 && clusterSector(next) > lastEnd) {
            if (int r = region(lastEnd, clusterSector(next), 23)) return r;
        }
        cluster = next;
    }
    // What follows the root cluster visited last, up to the end of the image; sectors of the drive
    // beyond the image are not looked at.
    return region(lastEnd, imageSectors, 25);
}

}  // namespace

// The floppy case branches off before the allocation because compareFloppy sizes its own buffers
// by the device.
int compareSourceImageRaw(SectorDisk& disk, const char* path, int floppy, uint16_t* error) {
    if (error == nullptr) return 1;
    if (path == nullptr || path[0] == 0) return fail(error, kErrSoftware, 1);
    uint32_t unit = 0;
    uint64_t deviceSectors = 0;
    if (!capacityUnit(disk, unit, deviceSectors)) return fail(error, kErrReadCapacity, 2);
    if (floppy) return compareFloppy(disk, path, deviceSectors, unit, error);
    Buffers buffers;
    if (!buffers.allocate(kBufferBytes)) return fail(error, kErrNoPageMemory, 16);
    return compareRawImage(disk, path, unit, buffers, {10, 11, 12, 13, 14, 15}, error);
}

// The image's first sector decides the way: without 55 AA it is compared raw, otherwise along the
// FAT layout. Codes 32 to 37 keep the raw failures distinct from the 9 to 25 of compareFatImage.
int compareSourceImageRM(SectorDisk& disk, const char* path, uint16_t* error) {
    if (error == nullptr) return 1;
    if (path == nullptr || path[0] == 0) return fail(error, kErrSoftware, 1);
    uint32_t unit = 0;
    uint64_t deviceSectors = 0;
    if (!capacityUnit(disk, unit, deviceSectors)) return fail(error, kErrReadCapacity, 2);
    Buffers buffers;
    if (!buffers.allocate(kBufferBytes)) return fail(error, kErrNoPageMemory, 240);
    bool isFat = false;
    uint32_t partitionStart = 0;
    if (int r = findImageBootSector(path, isFat, partitionStart, error)) return r;
    plat::sleepMs(5);
    if (!isFat) return compareRawImage(disk, path, unit, buffers, {32, 33, 34, 35, 36, 37}, error);
    return compareFatImage(disk, path, partitionStart, unit, buffers, error);
}

// The file's first byte belongs at sector start: with start 100, the second 32 KB piece is read
// from sector 164. The capacity is not asked for, so the last read is rounded to 512-byte sectors
// and not to the drive's blocks.
int compareFileToDevSectors(SectorDisk& disk, const char* path, uint32_t start, uint16_t* error) {
    if (error == nullptr) return 1;
    if (path == nullptr || path[0] == 0) return fail(error, kErrSoftware, 1);
    Buffers buffers;
    if (!buffers.allocate(kBufferBytes)) return fail(error, kErrNoPageMemory, 240);
    const auto fileSize = plat::fs::fileSize(path);
    if (!fileSize) return fail(error, kErrImageFile, 3);
    HostImageFile file(path);
    if (!file.isOpen()) return fail(error, kErrImageFile, 4);
    const uint64_t size = *fileSize;
    for (uint64_t offset = 0; offset < size; offset += kBufferBytes) {
        const bool last = size - offset < kBufferBytes;
        const uint32_t bytes = last ? uint32_t(size - offset) : kBufferBytes;
        std::memset(buffers.image.get(), 0, kBufferBytes);
        std::memset(buffers.drive.get(), 0xFF, kBufferBytes);
        if (file.readAt(buffers.image.get(), bytes, offset) != HostImageFile::kRead)
            return fail(error, kErrImageFile, 4);
        const uint32_t sector = start + uint32_t(offset / SectorDisk::kSectorBytes);
        if (disk.read(sector, sectorsOf(bytes), buffers.drive.get()) != 0)
            return fail(error, kErrFlashRead, last ? 7 : 5);
        // Compares just the file's own bytes, so what fills the rest of its last sector on the
        // drive does not matter.
        if (CompareBytes(buffers.image.get(), buffers.drive.get(), bytes) != 0)
            return fail(error, kErrCompareImage, last ? 8 : 6);
    }
    return 0;
}
