/*
 * Three loops feed a SectorDisk from one reused heap buffer: two copy a host file, one repeats a
 * fill byte. Each checks size and range before its first write, so a refused request leaves the
 * disk untouched, while a failure midway leaves the earlier pieces written. Results are numbered
 * per function: 3 means too large in one and an empty file in another.
 */
#include "media/image_writers.h"

#include <cstring>
#include <memory>

#include "media/host_image_file.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

constexpr uint32_t kPieceBytes = 65536;
constexpr uint32_t kPieceSectors = kPieceBytes / SectorDisk::kSectorBytes;
constexpr uint64_t kLargest32BitSize = 0xFFFFFFFFull;

uint32_t sectorsOf(uint64_t bytes) {
    return uint32_t((bytes + SectorDisk::kSectorBytes - 1) / SectorDisk::kSectorBytes);
}

}  // namespace

int WriteImageFile(SectorDisk& disk, const char* path, uint32_t start, uint64_t limitBytes, bool wideSize) {
    HostImageFile file(path);
    if (!file.isOpen()) return 1;
    uint64_t size = 0;
    if (!file.size(size)) return 1;
    if (size == 0) return 2;
    // A size that does not fit the writer's width would be cut; such a file does not fit.
    if (size > limitBytes || (!wideSize && size > kLargest32BitSize)) return 3;
    // The end may equal 2^32, one past the last 32-bit sector number, so a single sector at
    // 0xFFFFFFFF still fits.
    if (uint64_t(start) + sectorsOf(size) > 0x100000000ull) return 3;
    auto piece = std::make_unique<uint8_t[]>(kPieceBytes);
    uint32_t sector = start;
    for (uint64_t offset = 0; offset < size; offset += kPieceBytes) {
        const uint32_t bytes = size - offset < kPieceBytes ? uint32_t(size - offset) : kPieceBytes;
        // Clearing the buffer before every read is what pads the last sector: a tail of 700 bytes
        // goes out as 2 sectors with 324 zeros behind it.
        std::memset(piece.get(), 0, kPieceBytes);
        if (file.readAt(piece.get(), bytes, offset) != HostImageFile::kRead) return 4;
        const uint32_t sectors = sectorsOf(bytes);
        if (disk.write(sector, sectors, piece.get()) != 0) return 5;
        sector += sectors;
    }
    return 0;
}

int WriteFillData(SectorDisk& disk, uint8_t fill, uint32_t start, uint32_t count) {
    if (count == 0 || uint64_t(start) + count > 0x100000000ull) return 2;
    auto piece = std::make_unique<uint8_t[]>(kPieceBytes);
    std::memset(piece.get(), fill, kPieceBytes);
    for (uint32_t done = 0; done < count;) {
        const uint32_t sectors = count - done < kPieceSectors ? count - done : kPieceSectors;
        if (disk.write(start + done, sectors, piece.get()) != 0) {
            // Each piece gets one more try after a pause, from the same unchanged buffer; a second
            // failure ends the run.
            plat::sleepMs(500);
            plat::debugOut("DevWriteData2RM readwrite Fail retry");
            if (disk.write(start + done, sectors, piece.get()) != 0) {
                plat::sleepMs(500);
                return 5;
            }
        }
        done += sectors;
    }
    return 0;
}

int WriteCdImage(SectorDisk& disk, const char* path, uint32_t start) {
    if (start != 0) return 16;
    uint32_t blocks = 0, blockLength = 0;
    if (disk.capacity(blocks, blockLength) != 0) return 17;
    if (blocks == 0 || blockLength == 0 || blockLength % SectorDisk::kSectorBytes != 0 || blockLength > kPieceBytes)
        return 18;
    const uint32_t unit = blockLength / SectorDisk::kSectorBytes;
    HostImageFile file(path);
    if (!file.isOpen()) return 1;
    uint64_t size = 0;
    if (!file.size(size)) return 1;
    if (size == 0) return 3;
    if (size > kLargest32BitSize || size > uint64_t(blocks) * blockLength) return 4;
    auto piece = std::make_unique<uint8_t[]>(kPieceBytes);
    uint32_t block = 0;
    for (uint64_t offset = 0; offset < size; offset += kPieceBytes) {
        const uint32_t bytes = size - offset < kPieceBytes ? uint32_t(size - offset) : kPieceBytes;
        std::memset(piece.get(), 0, kPieceBytes);
        const HostImageFile::Read read = file.readAt(piece.get(), bytes, offset);
        if (read != HostImageFile::kRead) return read == HostImageFile::kFailed ? 5 : 6;
        // Rounds up to whole device blocks. With 2048-byte blocks unit is 4, so a tail of 5000
        // bytes takes 10 sectors, then 3 blocks, and 12 sectors are written, the surplus as zeros.
        const uint32_t count = (sectorsOf(bytes) + unit - 1) / unit;
        if (disk.write(block * unit, count * unit, piece.get()) != 0) return 7;
        block += count;
    }
    return 0;
}
