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

// What opens the private part of a LUN: nothing, the disk password (0E), or password slot 0
// of the security area.
enum class LunGuard { kNone, kDiskPassword, kSlotZero };

struct LunLayout {
    LunKind kind = LunKind::kRemovable;
    Area area;              // what the LUN shows; guarded by slot 0: its whole domain
    Area privateArea;       // guarded by the disk password: what it shows while that is open
    LunGuard guard = LunGuard::kNone;
};

// A domain of the configuration record in force that the drive shows as a LUN, with its area as
// the record gives it.
struct DomainLun {
    LunKind kind = LunKind::kRemovable;
    Area area;
};

// What a plug takes from the "INFO" page (or its absence) and from the record in force.
struct PlugSettings {
    uint8_t mode = 0xFF;
    uint64_t publicSize = 0;   // sectors of the first area, 0 when the page gives none
    uint64_t hiddenSize = 0;   // sectors at the end of the flash that no LUN shows
    std::vector<DomainLun> domains;  // by LUN number; none: the mode splits the flash
};

// The layout mode whose LUN 0 keeps the private part of its domain behind password slot 0.
inline constexpr uint8_t kSlotGuardedMode = 0x08;

// The first area when neither the page nor the configure operation gave its size.
inline constexpr uint64_t kDefaultFirstArea = 32768;   // 16 MB

std::vector<LunLayout> splitLuns(const PlugSettings& plug, uint64_t flashSectors);

// The part of an area that lies on a flash of that many sectors.
Area clipped(Area area, uint64_t flashSectors);

// Block length of a LUN: 2048 for a CD-ROM, 512 otherwise.
uint32_t blockLength(LunKind kind);

}  // namespace emu
