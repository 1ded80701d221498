// How the drive divides its flash into LUNs for the partition mode it was plugged in with.
#pragma once

#include <cstdint>
#include <vector>

namespace emu {

struct Area {
    uint64_t start = 0;     // first flash sector
    uint64_t sectors = 0;
};

enum class LunKind { kRemovable, kFloppy, kCdRom };

struct LunLayout {
    LunKind kind = LunKind::kRemovable;
    Area area;              // what the LUN shows
    Area privateArea;       // secure modes: what it shows while the private area is open
    bool secure = false;
};

// The sizes a plug takes from the "INFO" page (or its absence).
struct PlugSettings {
    uint8_t mode = 0xFF;
    uint64_t publicSize = 0;   // sectors of the first area, 0 when the page gives none
    uint64_t hiddenSize = 0;   // sectors at the end of the flash that no LUN shows
};

// The first area when neither the page nor the configure operation gave its size.
inline constexpr uint64_t kDefaultFirstArea = 32768;   // 16 MB

std::vector<LunLayout> splitLuns(const PlugSettings& plug, uint64_t flashSectors);

// Block length of a LUN: 2048 for a CD-ROM, 512 otherwise.
uint32_t blockLength(LunKind kind);

}  // namespace emu
