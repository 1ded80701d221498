#include "emulator/flash_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "device/protocol.h"
#include "emulator/transfer_count.h"

namespace emu {
namespace {

constexpr off_t kUnit = EraseMap::kUnitBytes;

off_t offsetOf(uint64_t sector) { return static_cast<off_t>(sector * proto::kSectorSize); }
uint64_t unitOf(off_t at) { return uint64_t(at / kUnit); }
uint64_t unitsTo(off_t end) { return uint64_t((end + kUnit - 1) / kUnit); }

// Repeats a pread or a pwrite until all its bytes have moved: 0, or an errno value.
template <class Call, class Byte>
int moveAll(Call call, int fd, Byte* p, off_t bytes, off_t at) {
    while (bytes > 0) {
        ssize_t n = call(fd, p, size_t(bytes), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        p += n;
        at += n;
        bytes -= n;
    }
    return 0;
}

int preadAll(int fd, char* p, off_t bytes, off_t at) { return moveAll(::pread, fd, p, bytes, at); }
int pwriteAll(int fd, const char* p, off_t bytes, off_t at) { return moveAll(::pwrite, fd, p, bytes, at); }

}  // namespace

FlashImage::~FlashImage() {
    if (fd_ < 0) return;
    if (anyMarked_) {
        DriveTimeScope flashWork(DriveTimeScope::kRare);
        releaseMarked();
    }
    ::close(fd_);
}

bool FlashImage::open(const std::string& path, uint64_t sectors) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    // No read-ahead: the host reads where it likes, and read-ahead over the image's holes
    // (flash never written) fills far more page-cache pages with zeros than were asked for.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
    sectors_ = sectors;
    if (::ftruncate(fd_, offsetOf(sectors)) != 0) return false;
    const std::string marks = std::filesystem::path(path).replace_extension(".erased").string();
    if (!erased_.open(marks, unitsTo(offsetOf(sectors)))) return false;
    anyMarked_ = erased_.marked() > 0;
    return true;
}

int FlashImage::read(uint64_t sector, void* buffer, uint32_t bytes) const {
    DriveTimeScope flashWork(DriveTimeScope::kPerCommand);
    const off_t at = offsetOf(sector);
    if (!anyMarked_.load(std::memory_order_acquire)) return preadAll(fd_, static_cast<char*>(buffer), bytes, at);
    std::lock_guard guard(eraseLock_);
    return readMarked(at, static_cast<char*>(buffer), at + bytes);
}

int FlashImage::write(uint64_t sector, const void* buffer, uint32_t bytes) {
    DriveTimeScope flashWork(DriveTimeScope::kPerCommand);
    const off_t at = offsetOf(sector);
    if (!anyMarked_.load(std::memory_order_acquire)) return pwriteAll(fd_, static_cast<const char*>(buffer), bytes, at);
    std::lock_guard guard(eraseLock_);
    return writeMarked(at, static_cast<const char*>(buffer), at + bytes);
}

// Marked units read as zeros; each run of units alike takes one read or one fill.
int FlashImage::readMarked(off_t at, char* p, off_t end) const {
    while (at < end) {
        const bool marked = erased_.isMarked(unitOf(at));
        off_t run = std::min(end, at - at % kUnit + kUnit);
        while (run < end && erased_.isMarked(unitOf(run)) == marked) run = std::min(end, run + kUnit);
        if (marked) {
            std::memset(p, 0, size_t(run - at));
        } else if (int error = preadAll(fd_, p, run - at, at)) {
            return error;
        }
        p += run - at;
        at = run;
    }
    return 0;
}

// A marked unit that the write covers only in part is zeroed around it first; then every unit
// it touched holds what the drive reads, and loses its mark.
int FlashImage::writeMarked(off_t at, const char* p, off_t end) {
    const off_t head = at - at % kUnit;
    const off_t tail = std::min(offsetOf(sectors_), end + (kUnit - end % kUnit) % kUnit);
    if (head < at && erased_.isMarked(unitOf(head))) {
        if (int error = zero(head, at)) return error;
    }
    if (end < tail && erased_.isMarked(unitOf(end))) {
        if (int error = zero(end, tail)) return error;
    }
    if (int error = pwriteAll(fd_, p, end - at, at)) return error;
    erased_.unmark(unitOf(head), unitsTo(end));
    anyMarked_.store(erased_.marked() > 0, std::memory_order_release);
    return 0;
}

// Marks the extents written so far rather than zeroing them: the next Start writes most of them
// again, and a real drive never costs its host the zeros between. Space never written stays a
// hole.
int FlashImage::erase() {
    DriveTimeScope flashWork(DriveTimeScope::kRare);
    std::lock_guard guard(eraseLock_);
    const off_t end = offsetOf(sectors_);
    off_t data = 0;
    int error = 0;
    while (error == 0 && data < end && (data = ::lseek(fd_, data, SEEK_DATA)) >= 0 && data < end) {
        off_t hole = ::lseek(fd_, data, SEEK_HOLE);
        if (hole < 0 || hole > end) hole = end;
        error = erased_.mark(unitOf(data), unitsTo(hole));
        data = hole;
    }
    const int seekError = data < 0 ? errno : 0;
    anyMarked_.store(erased_.marked() > 0, std::memory_order_release);
    if (error != 0) return error;
    if (seekError == 0 || seekError == ENXIO) return 0;  // ENXIO: no data past the last hole
    // File systems without extent queries: cut the file and grow it again.
    if (::ftruncate(fd_, 0) != 0 || ::ftruncate(fd_, end) != 0) return errno;
    erased_.unmark(0, unitsTo(end));
    anyMarked_ = false;
    return 0;
}

// Flash that a Start erased and did not write again will most likely not be written at the next
// Start either: its space goes back to the file system, so that the next erase has less to mark.
int FlashImage::releaseMarked() {
    const uint64_t units = unitsTo(offsetOf(sectors_));
    for (uint64_t first = erased_.next(0, true); first < units; first = erased_.next(first, true)) {
        const uint64_t end = erased_.next(first, false);
        const off_t from = off_t(first) * kUnit;
        const off_t to = std::min(offsetOf(sectors_), off_t(end) * kUnit);
        if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from) != 0) {
            if (errno != EOPNOTSUPP) return errno;
            if (int error = zero(from, to)) return error;
        }
        erased_.unmark(first, end);
        first = end;
    }
    return 0;
}

int FlashImage::zero(off_t from, off_t to) {
    if (::fallocate(fd_, FALLOC_FL_ZERO_RANGE | FALLOC_FL_KEEP_SIZE, from, to - from) == 0) return 0;
    static const std::vector<char> zeros(1 << 20);
    for (off_t at = from; at < to; at += off_t(zeros.size())) {
        if (int error = pwriteAll(fd_, zeros.data(), std::min<off_t>(to - at, off_t(zeros.size())), at)) return error;
    }
    return 0;
}

}  // namespace emu
