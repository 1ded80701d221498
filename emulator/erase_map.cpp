/*
 * Keeps one byte per unit, 0 or 1, in a shared file mapping, with marked_ as the running count of
 * ones. The mapping comes from open when a file exists, or else from the first mark, and goes with
 * the last unmark. A null map_ therefore stands for no marks at all, and the queries answer
 * accordingly.
 */
#include "emulator/erase_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace emu {
namespace {

uint8_t* mapShared(int fd, uint64_t units) {
    void* memory = ::mmap(nullptr, units, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<uint8_t*>(memory);
}

}  // namespace

EraseMap::~EraseMap() {
    if (map_ != nullptr) ::munmap(map_, units_);
}

bool EraseMap::open(const std::string& path, uint64_t units) {
    path_ = path;
    units_ = units;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // A missing file is the normal case of no marks; path_ and units_ are already set for a later
    // create.
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    const bool fits = ::fstat(fd, &st) == 0 && uint64_t(st.st_size) == units && units > 0;
    // The mapping stays valid after the descriptor is closed.
    map_ = fits ? mapShared(fd, units) : nullptr;
    ::close(fd);
    if (map_ == nullptr) return false;
    if (std::any_of(map_, map_ + units, [](uint8_t b) { return b > 1; })) return false;
    marked_ = uint64_t(std::count(map_, map_ + units, uint8_t(1)));
    if (marked_ == 0) remove();
    return true;
}

int EraseMap::create() {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int error = ::ftruncate(fd, off_t(units_)) == 0 ? 0 : errno;
    if (error == 0 && (map_ = mapShared(fd, units_)) == nullptr) error = errno;
    ::close(fd);
    if (error != 0) ::unlink(path_.c_str());
    return error;
}

uint64_t EraseMap::next(uint64_t from, bool marked) const {
    if (map_ == nullptr || from >= units_) return marked ? units_ : from;
    const void* at = std::memchr(map_ + from, marked ? 1 : 0, units_ - from);
    return at == nullptr ? units_ : uint64_t(static_cast<const uint8_t*>(at) - map_);
}

int EraseMap::mark(uint64_t first, uint64_t end) {
    // An empty range must not create a file without marks.
    if (first >= end) return 0;
    if (map_ == nullptr) {
        if (int error = create()) return error;
    }
    for (uint64_t unit = first; unit < end; ++unit) {
        // Counts only units that change from 0, so marking one twice leaves marked_ right.
        marked_ += map_[unit] == 0;
        map_[unit] = 1;
    }
    return 0;
}

void EraseMap::unmark(uint64_t first, uint64_t end) {
    if (map_ == nullptr) return;
    for (uint64_t unit = first; unit < end; ++unit) {
        marked_ -= map_[unit] != 0;
        map_[unit] = 0;
    }
    if (marked_ == 0) remove();
}

// Needs a live mapping; its callers come here only once marked_ is 0.
void EraseMap::remove() {
    ::munmap(map_, units_);
    map_ = nullptr;
    ::unlink(path_.c_str());
}

}  // namespace emu
