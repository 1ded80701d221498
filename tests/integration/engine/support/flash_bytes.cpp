/*
 * Searches a drive's sparse flash file for a byte string and flips bits inside it. FlipInFirstCopy
 * walks the data extents in rising offset, has FindInExtent look through each, and hands the file
 * offset it gets to FlipFlashByte. The search has its own read-only descriptor, closed before the
 * write.
 */
#include "tests/integration/engine/support/flash_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace integration {

namespace {

constexpr size_t kChunk = 1 << 20;

// Where data first stands in the extent [at, end) of the open file, or -1.
off_t FindInExtent(int fd, off_t at, off_t end, const std::string& data) {
    // The room for data.size() more bytes makes the overlap cost nothing: with 16 bytes sought, a
    // full read gives 1048592 bytes and the next starts 1048576 further on.
    std::vector<char> buffer(kChunk + data.size());
    while (at < end) {
        const size_t want = static_cast<size_t>(std::min<off_t>(end - at, static_cast<off_t>(buffer.size())));
        const ssize_t got = ::pread(fd, buffer.data(), want, at);
        if (got <= 0) return -1;
        const auto hit = std::search(buffer.begin(), buffer.begin() + got, data.begin(), data.end());
        if (hit != buffer.begin() + got) return at + (hit - buffer.begin());
        if (at + got >= end) return -1;
        // The next piece overlaps this one, so that a copy across their border is found.
        at += std::max<off_t>(1, got - static_cast<off_t>(data.size()));
    }
    return -1;
}

}  // namespace

fs::path FlashOf(const fs::path& drives, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "drive-%02d.img", n);
    return drives / name;
}

std::string BytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FlipInFirstCopy(const fs::path& flash, const std::string& data, size_t at, uint8_t mask) {
    const int fd = ::open(flash.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || data.empty()) return false;
    off_t found = -1;
    // SEEK_DATA fails past the last data, which ends the loop. The end of the file counts as a
    // hole, so the last extent has an end too. A copy must lie within one extent to be found.
    for (off_t extent = 0; found < 0 && (extent = ::lseek(fd, extent, SEEK_DATA)) >= 0;) {
        const off_t hole = ::lseek(fd, extent, SEEK_HOLE);
        found = FindInExtent(fd, extent, hole, data);
        extent = hole;
    }
    ::close(fd);
    if (found < 0) return false;
    FlipFlashByte(flash, static_cast<uint64_t>(found) + at, mask);
    return true;
}

// Reading moves the file position on, hence the second seek before the write. The flip is an XOR,
// so the same call again restores the byte.
void FlipFlashByte(const fs::path& flash, uint64_t offset, uint8_t mask) {
    std::fstream file(flash, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(static_cast<std::streamoff>(offset));
    char c = 0;
    file.get(c);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(static_cast<char>(c ^ mask));
}

}  // namespace integration
