/*
 * Writes to a hidden, uniquely named sibling of the target and swaps it in with fsync, close and
 * rename, in that order; a negative fd_ means there is nothing to commit or clean up.
 */
#include "platform/fs/replacement_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace plat::fs {

ReplacementFile::ReplacementFile(std::string hostTarget) : target_(std::move(hostTarget)) {
    const size_t slash = target_.rfind('/');
    // For "/a" the folder is "/", as cutting at slash 0 would leave it empty.
    const std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = folder + "/." + base + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        // 0666 less the umask, as any new file of the program gets.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
}

ReplacementFile::~ReplacementFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
}

bool ReplacementFile::commit() {
    if (fd_ < 0) return false;
    bool ok = ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    // Cleared at once, so neither the destructor nor a second commit() uses the closed descriptor.
    fd_ = -1;
    ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temp_.c_str());
    return ok;
}

}  // namespace plat::fs
