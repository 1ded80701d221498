#include "emulator/flash_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "device/protocol.h"
#include "emulator/transfer_count.h"

namespace emu {
namespace {

off_t offsetOf(uint64_t sector) { return static_cast<off_t>(sector * proto::kSectorSize); }

}  // namespace

FlashImage::~FlashImage() {
    if (fd_ >= 0) ::close(fd_);
}

bool FlashImage::open(const std::string& path, uint64_t sectors) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    // No read-ahead: the host reads where it likes, and read-ahead over the image's holes
    // (flash never written) fills far more page-cache pages with zeros than were asked for.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
    sectors_ = sectors;
    return ::ftruncate(fd_, offsetOf(sectors)) == 0;
}

int FlashImage::read(uint64_t sector, void* buffer, uint32_t bytes) const {
    DriveTimeScope flashWork(DriveTimeScope::kPerCommand);
    auto* p = static_cast<char*>(buffer);
    off_t at = offsetOf(sector);
    while (bytes > 0) {
        ssize_t n = ::pread(fd_, p, bytes, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        p += n;
        at += n;
        bytes -= static_cast<uint32_t>(n);
    }
    return 0;
}

int FlashImage::write(uint64_t sector, const void* buffer, uint32_t bytes) {
    DriveTimeScope flashWork(DriveTimeScope::kPerCommand);
    auto* p = static_cast<const char*>(buffer);
    off_t at = offsetOf(sector);
    while (bytes > 0) {
        ssize_t n = ::pwrite(fd_, p, bytes, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        p += n;
        at += n;
        bytes -= static_cast<uint32_t>(n);
    }
    return 0;
}

// Zeros the written extents in place rather than punching them out: flash that was written once
// keeps its pages, so a drive erased at every Start does not give its memory back to the file
// system and take it again at the next writes, which a real drive never costs its host.
int FlashImage::erase() {
    DriveTimeScope flashWork(DriveTimeScope::kRare);
    const off_t end = offsetOf(sectors_);
    off_t data = 0;
    while (data < end && (data = ::lseek(fd_, data, SEEK_DATA)) >= 0 && data < end) {
        off_t hole = ::lseek(fd_, data, SEEK_HOLE);
        if (hole < 0 || hole > end) hole = end;
        if (int error = zero(data, hole)) return error;
        data = hole;
    }
    if (data >= 0 || errno == ENXIO) return 0;  // ENXIO: no data past the last hole
    // File systems without extent queries: cut the file and grow it again.
    if (::ftruncate(fd_, 0) != 0 || ::ftruncate(fd_, end) != 0) return errno;
    return 0;
}

int FlashImage::zero(off_t from, off_t to) {
    if (::fallocate(fd_, FALLOC_FL_ZERO_RANGE | FALLOC_FL_KEEP_SIZE, from, to - from) == 0) return 0;
    static const std::vector<char> zeros(1 << 20);
    for (off_t at = from; at < to;) {
        ssize_t n = ::pwrite(fd_, zeros.data(), size_t(std::min<off_t>(to - at, off_t(zeros.size()))), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        at += n;
    }
    return 0;
}

}  // namespace emu
