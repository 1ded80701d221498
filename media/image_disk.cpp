/*
 * Serves sector reads and writes from a host file with positioned I/O, so no file offset is
 * carried from one call to the next. Each transfer asks capacity() for the current file size first
 * and is refused unless its range ends within the last whole block.
 */
#include "media/image_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kOutOfRange = 5;  // what a drive answers for sectors beyond its end: an I/O error

}  // namespace

ImageDisk::ImageDisk(const std::string& path, uint32_t blockLength)
    : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)), blockLength_(blockLength) {}

ImageDisk::~ImageDisk() {
    if (fd_ >= 0) ::close(fd_);
}

int ImageDisk::read(uint32_t lba, uint32_t count, void* buffer) {
    if (buffer == nullptr) return 1;
    uint32_t blocks, length;
    if (capacity(blocks, length) != 0) return kOutOfRange;
    // The sum is taken in 64 bits so that a high lba cannot wrap. Ten blocks of 2048 bytes give 40
    // sectors: lba 38 with count 2 passes, count 3 is refused.
    if (uint64_t(lba) + count > uint64_t(blocks) * (length / kSectorBytes)) return kOutOfRange;
    const size_t bytes = size_t(count) * kSectorBytes;
    return ::pread(fd_, buffer, bytes, off_t(lba) * kSectorBytes) == ssize_t(bytes) ? 0 : kOutOfRange;
}

int ImageDisk::write(uint32_t lba, uint32_t count, const void* buffer) {
    if (buffer == nullptr) return 1;
    uint32_t blocks, length;
    if (capacity(blocks, length) != 0) return kOutOfRange;
    if (uint64_t(lba) + count > uint64_t(blocks) * (length / kSectorBytes)) return kOutOfRange;
    const size_t bytes = size_t(count) * kSectorBytes;
    return ::pwrite(fd_, buffer, bytes, off_t(lba) * kSectorBytes) == ssize_t(bytes) ? 0 : kOutOfRange;
}

int ImageDisk::capacity(uint32_t& blocks, uint32_t& blockLength) {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 2;
    blocks = uint32_t(uint64_t(st.st_size) / blockLength_);
    blockLength = blockLength_;
    return 0;
}
