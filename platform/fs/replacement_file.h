// A new file that takes the place of another only when it is complete: it is written under a
// name of its own in the target's folder and renamed over the target by commit(), so the target
// (or the file it replaces) is never seen half-written. A replacement that is not committed is
// removed when the object goes.
#pragma once

#include <string>

namespace plat::fs {

class ReplacementFile {
public:
    // hostTarget is a host path. open() is false when the folder takes no new file.
    explicit ReplacementFile(std::string hostTarget);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool open() const { return fd_ >= 0; }
    // The descriptor to write to (open for writing only).
    int fd() const { return fd_; }
    // Flushes the data to the disk, closes and renames over the target; false (and the target
    // untouched) when any of it fails.
    bool commit();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

}  // namespace plat::fs
