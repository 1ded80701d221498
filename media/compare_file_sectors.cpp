/*
 * Checks a file byte for byte against the drive from sector start on, one buffer at a time, and
 * stops at the first failure. The return value tells the step that failed, 0 that nothing
 * differed; an empty file gives 0 without a drive read.
 */
#include <cstring>

#include "media/compare_support.h"
#include "platform/fs/fs.h"

int compareFileToDevSectors(SectorDisk& disk, const char* path, uint32_t start, uint16_t* error) {
    if (error == nullptr) return 1;
    if (path == nullptr || path[0] == 0) return compareFailure(error, kErrSoftware, 1);
    CompareBuffers buffers;
    if (!buffers.allocate(kCompareBufferBytes)) return compareFailure(error, kErrNoPageMemory, 240);
    const auto fileSize = plat::fs::fileSize(path);
    if (!fileSize) return compareFailure(error, kErrImageFile, 3);
    HostImageFile file(path);
    if (!file.isOpen()) return compareFailure(error, kErrImageFile, 4);
    const uint64_t size = *fileSize;
    for (uint64_t offset = 0; offset < size; offset += kCompareBufferBytes) {
        // A file that is an exact multiple of the buffer ends on a full piece, so its end reports
        // 5 or 6, not 7 or 8.
        const bool last = size - offset < kCompareBufferBytes;
        const uint32_t bytes = last ? uint32_t(size - offset) : kCompareBufferBytes;
        std::memset(buffers.image.get(), 0, kCompareBufferBytes);
        // Unlike fills keep bytes that neither read delivered from comparing as equal.
        std::memset(buffers.drive.get(), 0xFF, kCompareBufferBytes);
        if (file.readAt(buffers.image.get(), bytes, offset) != HostImageFile::kRead)
            return compareFailure(error, kErrImageFile, 4);
        const uint32_t sector = start + uint32_t(offset / SectorDisk::kSectorBytes);
        if (disk.read(sector, sectorsOfBytes(bytes), buffers.drive.get()) != 0)
            return compareFailure(error, kErrFlashRead, last ? 7 : 5);
        if (CompareBytes(buffers.image.get(), buffers.drive.get(), bytes) != 0)
            return compareFailure(error, kErrCompareImage, last ? 8 : 6);
    }
    return 0;
}
