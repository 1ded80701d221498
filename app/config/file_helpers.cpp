/*
 * Answers questions about files by name: presence, size in sectors and ending; a result of 0 means
 * yes or success.
 */
#include <cstring>
#include <strings.h>

#include "app/config/small_helpers.h"
#include "platform/fs/fs.h"
#include "platform/sys/clock.h"

namespace {

constexpr uint64_t SectorsPerUnit = 2048;

bool isFile(const std::string& path) { return plat::fs::fileSize(path).has_value(); }

}  // namespace

int FileExists(std::string path) {
    if (isFile(path)) return 0;
    // A file being written by another program may appear a moment later.
    plat::sleepMs(10);
    return isFile(path) ? 0 : 1;
}

int ImageSizeToSectors(const char* path, uint64_t* out) {
    if (!path || !out) return 1;
    *out = 0;
    std::optional<uint64_t> size = plat::fs::fileSize(path);
    if (!size) return 2;
    // Rounded up twice, to sectors and then to 2048 of them: 1048577 bytes make 2049 sectors and
    // give 4096. An empty file succeeds with 0, which cdromSectors refuses.
    uint64_t sectors = (*size + 511) / 512;
    *out = (sectors + SectorsPerUnit - 1) / SectorsPerUnit * SectorsPerUnit;
    return 0;
}

int HasExtension(const char* path, const char* ending) {
    if (!path || !ending) return 1;
    std::size_t length = std::strlen(path);
    if (length < 4) return 2;
    return strncasecmp(path + length - 4, ending, 4) == 0 ? 0 : 3;
}
