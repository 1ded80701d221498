/*
 * Compares a raw image with the whole drive. The entry point checks the arguments and the
 * capacity, then either hands over to compareRawImage with its set of return codes or, for a
 * floppy, loads both sides into memory and compares them part by part. The floppy way leaves out
 * the volume label and the access dates, which may differ on a disk that has been in use.
 */
#include <cstring>

#include "media/compare_support.h"
#include "platform/sys/debug.h"

namespace {

int compareFloppy(SectorDisk& disk, const char* path, uint64_t deviceSectors, uint32_t unit, uint16_t* error) {
    const size_t bytes = size_t(deviceSectors) * SectorDisk::kSectorBytes;
    CompareBuffers buffers;
    if (!buffers.allocate(bytes)) return compareFailure(error, kErrNoPageMemory, 16);
    HostImageFile image(path);
    if (!image.isOpen()) return compareFailure(error, kErrImageFile, 3);
    std::memset(buffers.image.get(), 0, bytes);
    if (image.readAt(buffers.image.get(), uint32_t(bytes), 0) != HostImageFile::kRead)
        return compareFailure(error, kErrReadImage, 4);
    std::memset(buffers.drive.get(), 0xFF, bytes);
    for (uint64_t sector = 0; sector < deviceSectors; sector += kComparePieceSectors) {
        const bool last = deviceSectors - sector < kComparePieceSectors;
        const uint32_t count = last ? uint32_t(deviceSectors - sector) : kComparePieceSectors;
        plat::debugOut(last ? "read 5" : "read 4");
        // unit is the drive's block in sectors; a piece that is not a whole number of blocks
        // counts as a read failure.
        if (count % unit != 0 || disk.read(uint32_t(sector), count, buffers.drive.get() + sector * 512) != 0)
            return compareFailure(error, kErrFlashRead, last ? 6 : 5);
    }
    const uint8_t* a = buffers.image.get();
    const uint8_t* b = buffers.drive.get();
    // These are sectors 19 and 51, with 512 directory entries of 32 bytes between them.
    constexpr size_t kRoot = 9728, kRootEnd = 0x6600;
    // Keeps the length of the last compare from wrapping below zero.
    if (bytes < kRootEnd) return compareFailure(error, kErrCompareImage, 9);
    if (CompareBytes(a, b, 43) || CompareBytes(a + 54, b + 54, kRoot - 54))
        return compareFailure(error, kErrCompareImage, 7);
    for (size_t entry = kRoot; entry < kRootEnd; entry += 32) {
        // Skips bytes 18 and 19, the last access date.
        if (CompareBytes(a + entry, b + entry, 18) || CompareBytes(a + entry + 20, b + entry + 20, 12))
            return compareFailure(error, kErrCompareImage, 8);
    }
    if (CompareBytes(a + kRootEnd, b + kRootEnd, uint32_t(bytes - kRootEnd)))
        return compareFailure(error, kErrCompareImage, 9);
    return 0;
}

}  // namespace

int compareSourceImageRaw(SectorDisk& disk, const char* path, int floppy, uint16_t* error) {
    if (error == nullptr) return 1;
    if (path == nullptr || path[0] == 0) return compareFailure(error, kErrSoftware, 1);
    uint32_t unit = 0;
    uint64_t deviceSectors = 0;
    if (!capacityUnit(disk, unit, deviceSectors)) return compareFailure(error, kErrReadCapacity, 2);
    // compareFloppy allocates buffers of the device's size itself, so the raw buffers are obtained
    // after this branch.
    if (floppy) return compareFloppy(disk, path, deviceSectors, unit, error);
    CompareBuffers buffers;
    if (!buffers.allocateRaw()) return compareFailure(error, kErrNoPageMemory, 16);
    return compareRawImage(disk, path, unit, buffers, {10, 11, 12, 13, 14, 15}, error);
}
