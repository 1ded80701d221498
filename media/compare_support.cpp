#include "media/compare_support.h"

#include <cstring>
#include <new>

#include "platform/fs/fs.h"
#include "platform/sys/debug.h"

bool CompareBuffers::allocate(size_t bytes) {
    image.reset(new (std::nothrow) uint8_t[bytes]);
    drive.reset(new (std::nothrow) uint8_t[bytes]);
    return image && drive;
}

int compareFailure(uint16_t* error, uint16_t id, int code) {
    *error = id;
    return code;
}

uint32_t sectorsOfBytes(uint64_t bytes) {
    return uint32_t((bytes + SectorDisk::kSectorBytes - 1) / SectorDisk::kSectorBytes);
}

bool capacityUnit(SectorDisk& disk, uint32_t& unit, uint64_t& deviceSectors) {
    uint32_t blocks = 0, length = 0;
    if (disk.capacity(blocks, length) != 0 || length < SectorDisk::kSectorBytes) return false;
    unit = length / SectorDisk::kSectorBytes;
    deviceSectors = uint64_t(unit) * blocks;
    return true;
}

int compareRawImage(SectorDisk& disk, const char* path, uint32_t unit, CompareBuffers& buffers, const RawCodes& codes,
                    uint16_t* error) {
    const auto fileSize = plat::fs::fileSize(path);
    if (!fileSize) return compareFailure(error, kErrImageFile, codes.size);
    HostImageFile image(path);
    if (!image.isOpen()) return compareFailure(error, kErrImageFile, codes.open);
    const uint64_t size = *fileSize;
    for (uint64_t offset = 0; offset < size; offset += kCompareBufferBytes) {
        const bool last = size - offset < kCompareBufferBytes;
        const uint32_t bytes = last ? uint32_t(size - offset) : kCompareBufferBytes;
        const uint32_t sector = uint32_t(offset / SectorDisk::kSectorBytes);
        const uint32_t sectors = last ? (sectorsOfBytes(bytes) + unit - 1) / unit * unit : kComparePieceSectors;
        std::memset(buffers.image.get(), 0, kCompareBufferBytes);
        std::memset(buffers.drive.get(), 0xFF, kCompareBufferBytes);
        if (image.readAt(buffers.image.get(), bytes, offset) != HostImageFile::kRead)
            return compareFailure(error, kErrReadImage, last ? codes.driveLast : codes.drive);
        plat::debugOut(last ? "read 6" : "read 5");
        if (disk.read(sector, sectors, buffers.drive.get()) != 0)
            return compareFailure(error, kErrFlashRead, last ? codes.driveLast : codes.drive);
        if (CompareBytes(buffers.image.get(), buffers.drive.get(), bytes) != 0)
            return compareFailure(error, kErrCompareImage, last ? codes.differsLast : codes.differs);
    }
    return 0;
}
