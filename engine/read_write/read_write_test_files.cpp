// The full-capacity test by files: the free space of the drive's volume filled with files in its
// root folder, each read back, compared and deleted.
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/read_write/read_write_test.h"
#include "engine/read_write/sector_test_steps.h"
#include "platform/sys/debug.h"
#include "platform/volume/root_files.h"
#include "platform/volume/volume.h"

namespace {

using namespace sector_test;

constexpr uint32_t kMaxFiles = 512;

struct FreeSpace {
    uint32_t sectorsPerCluster;
    uint64_t freeClusters;
};

// What the volume's free space query answers now, read from the drive.
std::optional<FreeSpace> freeSpace(uint8_t letter) {
    const auto info = plat::volume::volumeInformation(static_cast<char>(letter));
    if (!info) return std::nullopt;
    return FreeSpace{info->sectorsPerCluster, info->freeClusters};
}

std::string fileName(uint32_t index) {
    char name[16];
    std::snprintf(name, sizeof name, "\\TF%06X", index);
    return name;
}

bool allocate(std::vector<uint8_t>& buffer, uint64_t bytes) {
    try {
        buffer.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Reads the file into readBack (which may take more than it should hold) and compares it with
// the first `bytes` of pattern.
bool readsBack(plat::volume::RootFolderFiles& files, const std::string& name, const std::vector<uint8_t>& pattern,
               uint64_t bytes, std::vector<uint8_t>& readBack) {
    const auto got = files.readFile(name, readBack.data(), readBack.size());
    return got && *got == bytes && std::memcmp(readBack.data(), pattern.data(), size_t(bytes)) == 0;
}

}  // namespace

int FullCapacityReadWriteByFile(uint8_t letter, uint16_t* errCode) {
    plat::debugOut("  FullCapacityReadWriteByFile");
    if (!errCode) return 1;
    const auto before = freeSpace(letter);
    const auto files = before ? plat::volume::openRootFolderFiles(static_cast<char>(letter)) : nullptr;
    if (!before || !files) return fail(errCode, 3118, 1);
    const uint64_t clustersPerFile = (before->freeClusters + kMaxFiles - 1) / kMaxFiles;
    if (clustersPerFile == 0) return fail(errCode, 3118, 2);
    const uint64_t clusterBytes = uint64_t(before->sectorsPerCluster) * 512;
    const uint64_t fileSize = clusterBytes * clustersPerFile;
    std::vector<uint8_t> pattern, readBack;
    if (!allocate(pattern, fileSize) || !allocate(readBack, 2 * fileSize)) return fail(errCode, 3004, 3);
    fillWithWord(pattern.data(), pattern.size(), kFullCapacityWord);

    uint32_t written = 0;
    for (; written < kMaxFiles; ++written) {
        if (files->writeFile(fileName(written), pattern.data(), fileSize)) continue;
        files->deleteFile(fileName(written));
        break;
    }

    const auto left = freeSpace(letter);
    if (!left) return fail(errCode, 3118, 4);
    // The last file takes exactly the space left: more than one file's size when the root folder
    // took no more files.
    const uint64_t lastSize = left->freeClusters * clusterBytes;
    if (lastSize > fileSize &&
        (!allocate(pattern, lastSize) || !allocate(readBack, 2 * lastSize)))
        return fail(errCode, 3004, 3);
    fillWithWord(pattern.data(), pattern.size(), kFullCapacityWord);
    const std::string last = fileName(written);
    bool same = files->writeFile(last, pattern.data(), lastSize) && readsBack(*files, last, pattern, lastSize, readBack);
    files->deleteFile(last);
    for (uint32_t i = 0; same && i < written; ++i) {
        same = readsBack(*files, fileName(i), pattern, fileSize, readBack);
        files->deleteFile(fileName(i));
    }
    if (!same) return fail(errCode, 3147, 16);

    const auto after = freeSpace(letter);
    if (!after) return fail(errCode, 3118, 5);
    if (after->freeClusters != before->freeClusters && after->freeClusters + 1 != before->freeClusters)
        return fail(errCode, 3118, 6);
    return 0;
}
