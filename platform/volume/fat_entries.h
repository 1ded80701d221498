// Directory entries of a FAT volume: 8.3 names with Windows' case bits, long names from the
// long-name entries before a short entry, and the volume label.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/volume/volume.h"

namespace plat::volume {

uint32_t u16At(const uint8_t* p);
uint32_t u32At(const uint8_t* p);
std::string lowered(std::string text);

// The entries of a directory's bytes up to its end mark, without "." and ".."; the first label
// entry goes to *label when label is not null.
std::vector<DirectoryEntry> parseEntries(const std::vector<uint8_t>& bytes, std::string* label);

}  // namespace plat::volume
