#include "media/compare_support.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/fs/fs.h"
#include "platform/sys/debug.h"

namespace {

// The image of a raw compare read ahead of it, several pieces in one read of the file. A piece
// the file did not give in full (it ended early, or a read failed) is not there.
class ImageAhead {
public:
    ImageAhead(const HostImageFile& image, uint8_t* buffer, uint64_t size) : image_(image), buffer_(buffer), size_(size) {}

    // The image's bytes [offset, offset + bytes), asked for piece after piece; nullptr when the
    // file cannot give them all.
    const uint8_t* piece(uint64_t offset, uint32_t bytes) {
        if (offset >= start_ + asked_) {
            start_ = offset;
            asked_ = uint32_t(std::min<uint64_t>(kRawImageReadBytes, size_ - offset));
            image_.readAt(buffer_, asked_, offset, &got_);
        }
        return offset + bytes <= start_ + got_ ? buffer_ + (offset - start_) : nullptr;
    }

private:
    const HostImageFile& image_;
    uint8_t* const buffer_;
    const uint64_t size_;
    uint64_t start_ = 0;
    uint32_t asked_ = 0;
    uint32_t got_ = 0;
};

}  // namespace

bool CompareBuffers::allocate(size_t imageBytes, size_t driveBytes) {
    image.reset(new (std::nothrow) uint8_t[imageBytes]);
    drive.reset(new (std::nothrow) uint8_t[driveBytes]);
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
    ImageAhead imageAhead(image, buffers.image.get(), size);
    uint8_t* const drive = buffers.drive.get();
    for (uint64_t offset = 0; offset < size; offset += kCompareBufferBytes) {
        const bool last = size - offset < kCompareBufferBytes;
        const uint32_t bytes = last ? uint32_t(size - offset) : kCompareBufferBytes;
        const uint32_t sector = uint32_t(offset / SectorDisk::kSectorBytes);
        const uint32_t sectors = last ? (sectorsOfBytes(bytes) + unit - 1) / unit * unit : kComparePieceSectors;
        const int driveCode = last ? codes.driveLast : codes.drive;
        const uint8_t* imageBytes = imageAhead.piece(offset, bytes);
        if (imageBytes == nullptr) return compareFailure(error, kErrReadImage, driveCode);
        plat::debugOut(last ? "read 6" : "read 5");
        // What a drive that answers short leaves unsent stays 0xFF, not the bytes of a piece before.
        std::memset(drive, 0xFF, bytes);
        // A last piece of whole blocks too long for one transfer is refused as the drive would.
        if (sectors > SectorDisk::kMaxTransferSectors || disk.read(sector, sectors, drive) != 0)
            return compareFailure(error, kErrFlashRead, driveCode);
        if (CompareBytes(imageBytes, drive, bytes) != 0)
            return compareFailure(error, kErrCompareImage, last ? codes.differsLast : codes.differs);
    }
    return 0;
}
