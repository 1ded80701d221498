// The sample parameter files turned into the other layouts a line builds, with the images they
// name made in the folder. Each changes production.ini and qc.ini alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace integration {

namespace fs = std::filesystem;

// Mode 7: two removable disks, a public FAT16 volume of 64 MB and a private FAT32 one, each with
// the sample folder.
void UseTwoDisks(const fs::path& folder);
// Mode 4: a 1 MB floppy image first, then a private FAT32 volume with the sample folder.
void UseFloppyImage(const fs::path& folder);
// Mode 21: a 1 MB CD-ROM image first, then a private FAT32 volume with the sample folder.
void UseCdromImage(const fs::path& folder);
// Mode 25: the layout of mode 21, whose private volume is not expected to be empty of anything
// but the folder.
void UseCdromImageInModeTwentyFive(const fs::path& folder);
// Mode 8: a raw public image, and behind the drive password a private FAT32 volume with the
// sample folder.
void UseSecureArea(const fs::path& folder);
// Mode 14: CD-ROM and hard-disk images side by side in the first area, a private FAT32 volume
// with the sample folder behind them.
void UseImagePair(const fs::path& folder);

// A file of noise, without the boot signature of a FAT image; seed makes the images differ.
void MakeNoiseImage(const fs::path& file, size_t bytes, uint32_t seed);

}  // namespace integration
