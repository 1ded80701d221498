// Directory entries of a FAT volume: 8.3 names with Windows' case bits, long names from the
// long-name entries before a short entry, and the volume label.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/volume/volume.h"

namespace plat::volume {

// Inline: the FAT scans read every entry of the table through these.
inline uint32_t u16At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t u32At(const uint8_t* p) { return u16At(p) | u16At(p + 2) << 16; }
std::string lowered(std::string text);

// The entries of a directory's bytes up to its end mark, without "." and ".."; the first label
// entry goes to *label when label is not null.
std::vector<DirectoryEntry> parseEntries(const std::vector<uint8_t>& bytes, std::string* label);

}  // namespace plat::volume
