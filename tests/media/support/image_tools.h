// Helpers of the media tests: sparse image files in a private folder, the outside FAT tools
// (dosfstools, mtools) run on them as independent oracles.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"


namespace media_test {

using txktest::TempFolder;

// A sparse image of `sectors` 512-byte sectors, all zero.
inline std::string makeImage(const std::string& path, uint64_t sectors) {
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
    if (fd >= 0) {
        [[maybe_unused]] int sized = ::ftruncate(fd, off_t(sectors * 512));
        ::close(fd);
    }
    return path;
}

struct CommandResult {
    int status = -1;
    std::string output;
};

inline CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), n);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string quote(const std::string& text) {
    return "'" + text + "'";
}

// Copies the sectors of a volume inside an image into an image of its own, keeping holes, so
// that tools which take no offset can check it.
inline std::string extractVolume(const std::string& image, uint64_t firstSector, uint64_t sectors,
                                 const std::string& out) {
    makeImage(out, sectors);
    int in = ::open(image.c_str(), O_RDONLY);
    int to = ::open(out.c_str(), O_WRONLY);
    std::vector<char> buffer(1 << 20);
    for (uint64_t done = 0; done < sectors * 512;) {
        // Holes stay holes: jump to the next data.
        off_t data = ::lseek(in, off_t(firstSector * 512 + done), SEEK_DATA);
        if (data < 0 || uint64_t(data) >= (firstSector + sectors) * 512) break;
        done = uint64_t(data) - firstSector * 512;
        size_t want = size_t(std::min<uint64_t>(buffer.size(), sectors * 512 - done));
        ssize_t got = ::pread(in, buffer.data(), want, off_t(firstSector * 512 + done));
        if (got <= 0) break;
        bool zero = std::all_of(buffer.begin(), buffer.begin() + got, [](char c) { return c == 0; });
        if (!zero && ::pwrite(to, buffer.data(), size_t(got), off_t(done)) != got) break;
        done += uint64_t(got);
    }
    ::close(in);
    ::close(to);
    return out;
}

inline std::vector<uint8_t> readSectors(const std::string& image, uint64_t first, uint32_t count) {
    std::vector<uint8_t> data(size_t(count) * 512);
    int fd = ::open(image.c_str(), O_RDONLY);
    if (fd >= 0) {
        if (::pread(fd, data.data(), data.size(), off_t(first * 512)) < 0) data.clear();
        ::close(fd);
    }
    return data;
}

inline uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t le32(const uint8_t* p) {
    return uint32_t(le16(p)) | (uint32_t(le16(p + 2)) << 16);
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace media_test
