/*
 * Opens an image file once, for as long as the object lives, and serves sized reads at any offset
 * through a SourceFile laid over that descriptor.
 */
#include "media/host_image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/fs.h"

HostImageFile::HostImageFile(const char* path) : fd_(-1) {
    if (path == nullptr || !plat::fs::opensAsFile(path)) return;
    fd_ = ::open(plat::fs::hostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) source_ = std::make_unique<SourceFile>(fd_);
}

HostImageFile::~HostImageFile() {
    if (fd_ >= 0) ::close(fd_);
}

// On failure bytes keeps its old value.
bool HostImageFile::size(uint64_t& bytes) const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    bytes = uint64_t(st.st_size);
    return true;
}

// Repeats until all bytes are in: 64 bytes asked at offset 80 of a 100-byte file yield 20 and then
// nothing, so kShort with got 20. An unopened file gives kFailed with got 0.
HostImageFile::Read HostImageFile::readAt(uint8_t* buffer, uint32_t bytes, uint64_t offset, uint32_t* got) const {
    uint32_t done = 0;
    Read result = source_ ? kRead : kFailed;
    while (source_ && done < bytes) {
        ssize_t n = source_->read(buffer + done, bytes - done, offset + done);
        if (n <= 0) {
            result = n < 0 ? kFailed : kShort;
            break;
        }
        done += uint32_t(n);
    }
    if (got) *got = done;
    return result;
}
