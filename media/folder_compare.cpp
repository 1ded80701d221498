/*
 * Walks a source folder recursively and holds each file against its namesake under the
 * destination, stopping at the first mismatch. The folder entry points hand one of two file
 * compares to the same walker, while the single-file ones call that compare directly, so its
 * detailed codes reach only single-file callers. Each call builds its own PathAccess, which serves
 * all its listings, size queries and opens.
 */
#include "media/folder_compare.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <new>

#include "media/path_access.h"

namespace {

constexpr uint32_t kBlockBytes = 32 * 1024;

// Just the last path part counts, and the file compares ask about the source name only; a folder
// with this name is still walked.
bool isSkippedName(const std::string& path) {
    return ::strcasecmp(FileNamePart(path).c_str(), "KVTDB.xml") == 0;
}

int fileContent(PathAccess& access, const std::string& source, const std::string& destination) {
    if (isSkippedName(source)) return 0;
    const auto sourceSize = access.fileSize(source);
    const auto destinationSize = access.fileSize(destination);
    if (!sourceSize || !destinationSize) return 2;
    if (*sourceSize != *destinationSize) return 3;
    // Two empty files are equal without being opened, so codes 4 and 5 cannot arise for them.
    if (*sourceSize == 0) return 0;
    auto from = access.open(source);
    if (!from) return 4;
    auto to = access.open(destination);
    if (!to) return 5;
    std::unique_ptr<uint8_t[]> a(new (std::nothrow) uint8_t[kBlockBytes]);
    std::unique_ptr<uint8_t[]> b(new (std::nothrow) uint8_t[kBlockBytes]);
    if (!a || !b) return 6;
    // A 70000-byte file goes in pieces of 32768, 32768 and 4464 bytes.
    for (uint64_t left = *sourceSize; left > 0;) {
        const uint32_t n = left < kBlockBytes ? uint32_t(left) : kBlockBytes;
        // The source's bytes are compared where the shared cache holds them, without a copy.
        const uint8_t* source = from->view(n);
        // The fallback must deliver the very bytes the view could not, so it relies on a null view
        // leaving the position where it was.
        if (!source) {
            if (from->read(a.get(), n) != n) return 7;
            source = a.get();
        }
        if (to->read(b.get(), n) != n) return 8;
        if (std::memcmp(source, b.get(), n) != 0) return 9;
        left -= n;
    }
    return 0;
}

int fileSize(PathAccess& access, const std::string& source, const std::string& destination) {
    if (isSkippedName(source)) return 0;
    const auto sourceSize = access.fileSize(source);
    if (!sourceSize) return 2;
    const auto destinationSize = access.fileSize(destination);
    if (!destinationSize) return 3;
    if (*sourceSize != *destinationSize) return 4;
    if (*sourceSize == 0) return 0;
    // Equal sizes are not enough: both files must also open, though their bytes are not read.
    if (!access.open(source)) return 5;
    if (!access.open(destination)) return 6;
    return 0;
}

using FileCompare = int (*)(PathAccess&, const std::string&, const std::string&);

// Detailed codes end here: a file failure becomes 4 and a sub-folder failure 3, even for a
// sub-folder that cannot be listed, so callers see 15 only for the top folder.
int walk(PathAccess& access, const std::string& source, const std::string& destination, FileCompare compare) {
    const auto entries = access.list(source);
    if (!entries) return 15;
    for (const PathAccess::Entry& entry : *entries) {
        const std::string from = source + "\\" + entry.name;
        const std::string to = destination + "\\" + entry.name;
        if (entry.isDirectory) {
            if (walk(access, from, to, compare) != 0) return 3;
        } else if (compare(access, from, to) != 0) {
            return 4;
        }
    }
    return 0;
}

}  // namespace

// A path ending in a backslash gives an empty name.
std::string FileNamePart(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int CompareFolderContent(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) return 1;
    PathAccess access;
    return walk(access, source, destination, fileContent);
}

int CompareFolderSize(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) return 1;
    PathAccess access;
    return walk(access, source, destination, fileSize);
}

int CompareFileContent(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) return 1;
    PathAccess access;
    return fileContent(access, source, destination);
}

int CompareFileSize(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) return 1;
    PathAccess access;
    return fileSize(access, source, destination);
}
