/*
 * Opens a folder's drives under an exclusive file lock, all of them or none.
 */
#include "emulator/farm.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace emu {
namespace {

int lockFolder(const std::string& folder) {
    std::string path = (std::filesystem::path(folder) / "drives.lock").string();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Does not wait for a held lock; a lock gained lasts while this descriptor is open.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

}  // namespace

Farm::Farm(const std::string& folder, int count, DriveKind kind) : folder_(folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    lockFd_ = lockFolder(folder);
    if (lockFd_ < 0) return;
    for (int i = 0; i < count; ++i) {
        auto drive = Drive::open(folder, i, kind);
        if (!drive) {
            drives_.clear();
            return;
        }
        drives_.push_back(std::move(drive));
    }
}

Farm::~Farm() {
    // Drives must close before the lock goes, or another farm could open them too early.
    drives_.clear();
    if (lockFd_ >= 0) ::close(lockFd_);
}

}  // namespace emu
