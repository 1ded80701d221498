#include "emulator/flash_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

int FlashImage::erase() {
    DriveTimeScope flashWork(DriveTimeScope::kRare);
    if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, offsetOf(sectors_)) == 0)
        return 0;
    // File systems without hole punching: cut the file and grow it again.
    if (::ftruncate(fd_, 0) != 0 || ::ftruncate(fd_, offsetOf(sectors_)) != 0) return errno;
    return 0;
}

}  // namespace emu
