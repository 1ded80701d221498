// Listing of a host folder with what a Windows find record carries: the name, an 8.3 alias where
// the name does not fit 8.3 (Linux keeps none, so one is generated the way Windows does), the
// attributes, the three times and the 64-bit size. Entries come sorted by name (byte order), so
// whatever is built from a listing is the same on every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat::fs {

// Attribute bits, values as on Windows.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;

struct FileTime {
    int64_t seconds = 0;  // since 1970, UTC
    uint32_t nanoseconds = 0;
};

struct FindRecord {
    std::string name;         // the host name (UTF-8), never "." or ".."
    std::string shortName;    // the 8.3 alias ("LONGNA~1.TXT"); empty when the name fits 8.3
    uint32_t attributes = 0;  // kAttr* bits: folders kAttrDirectory, files kAttrArchive, names
                              // beginning with "." kAttrHidden, no owner write kAttrReadOnly
    FileTime creationTime;    // the birth time where the file system keeps one, else the write time
    FileTime lastAccessTime;
    FileTime lastWriteTime;
    uint64_t size = 0;  // 0 for folders
    bool isDirectory() const { return (attributes & kAttrDirectory) != 0; }
};

// The entries of a folder (a system text or a host path), without "." and ".."; nullopt when the
// folder cannot be listed. Entries that are neither files nor folders (devices, sockets, broken
// links) are left out.
std::optional<std::vector<FindRecord>> listFolder(const std::string& folder);

// True when the name is a valid 8.3 name as it stands (any letter case).
bool fitsShortName(const std::string& name);

}  // namespace plat::fs
