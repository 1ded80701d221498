/*
 * Runs commands and controls exclusive access on one open disk node. Commands use fd_, while the
 * lock is a second descriptor, lockFd_, opened exclusively on the same path; closing it gives the
 * lock up without disturbing commands. lock and dismount both ask systemUse_ before they touch a
 * mount.
 */
#include "platform/storage/sg/sg_handle.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/storage/sg/mounts.h"
#include "platform/storage/sg/sg_command.h"

namespace plat::storage::sg {

SgHandle::SgHandle(int fd, std::string path, std::vector<std::string> devNumbers, std::function<bool()> systemUse,
                   RequestCarrier carry)
    : fd_(fd),
      path_(std::move(path)),
      devNumbers_(std::move(devNumbers)),
      systemUse_(std::move(systemUse)),
      carry_(std::move(carry)) {}

SgHandle::~SgHandle() {
    if (lockFd_ >= 0) ::close(lockFd_);
    ::close(fd_);
}

Reply SgHandle::execute(const Command& command) {
    if (int refused = checkCommand(command)) return Reply{refused};
    uint8_t sense[kSenseLength] = {};
    sg_io_hdr_t request = buildRequest(command, sense);
    // The carrier returns an errno or 0, while mapResult expects the ioctl's own result, hence the
    // -1.
    const int error = carry_(fd_, request);
    return mapResult(request, error != 0 ? -1 : 0, error);
}

int SgHandle::lock() {
    // Locking twice succeeds without counting, so a single unlock releases it.
    if (lockFd_ >= 0) return 0;
    if (systemUse_()) return EPERM;
    int error = openExclusive();
    // EBUSY without a mount means another exclusive opener; unmounting would not help, and the
    // error is returned as it is.
    if (error == EBUSY && anyMounted(devNumbers_)) {
        if (int unmountError = unmountDevices(devNumbers_)) return unmountError;
        error = openExclusive();
    }
    return error;
}

int SgHandle::openExclusive() {
    // Without O_CREAT, O_EXCL on a block device claims it, and the open fails with EBUSY while it
    // is mounted or claimed elsewhere.
    lockFd_ = ::open(path_.c_str(), O_RDONLY | O_EXCL | O_NONBLOCK | O_CLOEXEC);
    return lockFd_ >= 0 ? 0 : errno;
}

int SgHandle::dismount() { return systemUse_() ? EPERM : unmountDevices(devNumbers_); }

int SgHandle::unlock() {
    if (lockFd_ < 0) return kErrorNotLocked;
    ::close(lockFd_);
    lockFd_ = -1;
    return 0;
}

OpenedNode openDeviceNode(const std::string& path) {
    // O_NONBLOCK lets a drive without a medium open, so that commands can still reach it.
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        ::close(fd);
        fd = -1;
    }
    // Anything but a device node gets number 0.
    return {fd, fd >= 0 && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) ? st.st_rdev : 0};
}

int sendRequest(int fd, sg_io_hdr_t& request) { return ::ioctl(fd, SG_IO, &request) < 0 ? errno : 0; }

std::string devNumberText(dev_t rdev) { return std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev)); }

}  // namespace plat::storage::sg
