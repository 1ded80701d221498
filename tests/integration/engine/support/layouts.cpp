/*
 * Rewrites the sample parameter files for one layout and makes the image files they name. Each
 * layout function but UseDomainFamily goes through SetLayout, which writes the same keys to the
 * production and the QC file, so that both builds read one layout. The samples must already be in
 * the folder, and copying them again afterwards would undo the changes. The images are repeatable
 * noise from MakeNoiseImage.
 */
#include "tests/integration/engine/support/layouts.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <vector>

#include "tests/integration/engine/support/start_run.h"

namespace integration {

namespace {

constexpr size_t kMegabyte = 1024 * 1024;

struct Key {
    const char* section;
    const char* key;
    const char* value;
};

// The layout's keys in both files; the sample's hidden area and public folder go.
void SetLayout(const fs::path& folder, std::initializer_list<Key> keys) {
    // The common values are written first and the layout's own last, so a layout can replace a
    // common one: UseTwoDisks gives back the volume label and source folder that are blanked here.
    for (const char* file : {"production.ini", "qc.ini"}) {
        SetKey(folder, file, "Configuration", "Hidden Size KB", "0");
        SetKey(folder, file, "Configuration", "Hidden Source", "");
        SetKey(folder, file, "Configuration", "File System 2", "2");
        SetKey(folder, file, "Misc", "Volume Label", "");
        SetKey(folder, file, "Misc", "Source Folder", "");
        SetKey(folder, file, "Misc", "Privacy Volume Label", "PRIVATE");
        SetKey(folder, file, "Misc", "Privacy Folder", ".\\content");
        for (const Key& k : keys) SetKey(folder, file, k.section, k.key, k.value);
    }
}

// The CD-ROM image's size gives the CD-ROM's.
void UseCdromImageInMode(const fs::path& folder, const char* mode) {
    SetLayout(folder, {{"Extra", "Mode", mode},
                       {"Configuration", "CDROM Size", "0"},
                       {"Misc", "CDROM Image", ".\\cd.iso"}});
    MakeNoiseImage(folder / "cd.iso", kMegabyte, 6);
}

}  // namespace

// The same seed gives the same bytes, so a test can make an image again to compare. Each byte is
// bits 16 to 23 of the generator's state, which wraps at 32 bits: seed 1 steps to 1103527590, and
// its first byte is 0xC6.
void MakeNoiseImage(const fs::path& file, size_t bytes, uint32_t seed) {
    std::vector<char> image(bytes);
    uint32_t noise = seed;
    for (char& c : image) c = static_cast<char>((noise = noise * 1103515245 + 12345) >> 16);
    // The boot signature stands in the last two bytes of the first 512, and noise could hold it by
    // chance. A shorter image has no such bytes to clear.
    if (bytes >= 512) image[510] = image[511] = 0;
    std::ofstream(file, std::ios::binary).write(image.data(), std::streamsize(image.size()));
}

void UseTwoDisks(const fs::path& folder) {
    SetLayout(folder, {{"Extra", "Mode", "7"},
                       {"Configuration", "Partition Boundary MB", "64"},
                       {"Configuration", "File System 1", "0"},
                       {"Misc", "Volume Label", "PUBLIC"},
                       {"Misc", "Source Folder", ".\\content"}});
}

void UseFloppyImage(const fs::path& folder) {
    SetLayout(folder, {{"Extra", "Mode", "4"},
                       {"Configuration", "Partition Boundary MB", "1"},
                       {"Misc", "FDD Image", ".\\floppy.img"}});
    MakeNoiseImage(folder / "floppy.img", kMegabyte, 4);
}

void UseCdromImage(const fs::path& folder) { UseCdromImageInMode(folder, "21"); }

void UseCdromImageInModeTwentyFive(const fs::path& folder) { UseCdromImageInMode(folder, "25"); }

// The image is 3145828 bytes long: 6144 sectors of 512 bytes and 100 bytes of another, so its end
// falls inside a sector.
void UseSecureArea(const fs::path& folder) {
    SetLayout(folder, {{"Extra", "Mode", "8"},
                       {"Configuration", "Partition Boundary MB", "64"},
                       {"Misc", "Source Image", ".\\public.img"}});
    // Three megabytes and a bit.
    MakeNoiseImage(folder / "public.img", 3 * kMegabyte + 100, 1);
}

// SetLayout is not called, so the layout keys stay as they are and this can be combined with a
// layout function.
void UseDomainFamily(const fs::path& folder) {
    for (const char* file : {"production.ini", "qc.ini"}) {
        SetKey(folder, file, "Advance", "FC2", "0x03");
        SetKey(folder, file, "Advance", "HID PID", "0x5679");
    }
}

void UseImagePair(const fs::path& folder) {
    SetLayout(folder, {{"Extra", "Mode", "14"},
                       {"Misc", "CDROM Image", ".\\cd.iso"},
                       {"Misc", "HDD Image", ".\\hdd.img"}});
    MakeNoiseImage(folder / "cd.iso", kMegabyte, 6);
    MakeNoiseImage(folder / "hdd.img", kMegabyte, 7);
}

}  // namespace integration
