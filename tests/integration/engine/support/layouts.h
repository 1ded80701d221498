// The sample parameter files turned into the other layouts a line builds, with the images they
// name made in the folder. Each changes production.ini and qc.ini alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>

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

// The layout modes the domain sequencer builds, each with the drive letters a drive shows once it
// is built (a removable disk or a CD-ROM for each domain that is not hidden). Mode 3 is the
// samples' layout as it stands.
struct DomainLayoutCase {
    const char* what;
    void (*use)(const fs::path& folder);
    int lettersEach;
};
inline constexpr DomainLayoutCase kDomainLayouts[] = {
    {"mode 3: one disk, the hidden image", nullptr, 1},
    {"mode 7: two disks", UseTwoDisks, 2},
    {"mode 8: a public image and a private volume", UseSecureArea, 1},
    {"mode 21: a disk and a CD-ROM", UseCdromImage, 2},
    {"mode 25: a disk and a CD-ROM", UseCdromImageInModeTwentyFive, 2},
};
inline void PrintTo(const DomainLayoutCase& layout, std::ostream* out) { *out << layout.what; }
// As many drives as fit the drive letters D to Z, at most sixteen.
inline constexpr int DrivesOf(const DomainLayoutCase& layout) { return 16 / layout.lettersEach; }

// What the domain drives' parameter files name beyond the samples, in both files: the drives'
// flash family (the flash-count code 3 of their information block, where the samples name the
// first sequencer's drives) and the product id of their HID interface, which their customer data
// carry.
void UseDomainFamily(const fs::path& folder);
// A file of noise, without the boot signature of a FAT image; seed makes the images differ.
void MakeNoiseImage(const fs::path& file, size_t bytes, uint32_t seed);

}  // namespace integration
