#include "emulator/layout.h"

#include <algorithm>

namespace emu {
namespace {

// The first area lies at the start of the flash, the second behind it, the hidden area at
// the end; a first area that does not fit leaves the second one empty.
struct Split {
    Area first;
    Area second;
};

Split split(const PlugSettings& plug, uint64_t flash, bool cdRomFirst) {
    uint64_t usable = flash > plug.hiddenSize ? flash - plug.hiddenSize : 0;
    uint64_t first = plug.publicSize ? plug.publicSize : std::min(kDefaultFirstArea, usable / 2);
    first = std::min(first, usable);
    if (cdRomFirst) first -= first % 4;
    return {{0, first}, {first, usable - first}};
}

LunLayout lun(LunKind kind, Area area) { return {kind, area, {}, LunGuard::kNone}; }

// Each domain as a LUN over its area on the flash; a CD-ROM shows whole 2048-byte blocks. In
// the slot-guarded mode a removable LUN 0 keeps the private part of its domain behind slot 0.
std::vector<LunLayout> domainLuns(const PlugSettings& plug, uint64_t flash) {
    std::vector<LunLayout> luns;
    for (const DomainLun& domain : plug.domains) {
        Area area = clipped(domain.area, flash);
        if (domain.kind == LunKind::kCdRom) area.sectors -= area.sectors % 4;
        luns.push_back(lun(domain.kind, area));
    }
    if (plug.mode == kSlotGuardedMode && luns[0].kind == LunKind::kRemovable) luns[0].guard = LunGuard::kSlotZero;
    return luns;
}

}  // namespace

Area clipped(Area area, uint64_t flash) {
    const uint64_t start = std::min(area.start, flash);
    return {start, std::min(area.sectors, flash - start)};
}

uint32_t blockLength(LunKind kind) { return kind == LunKind::kCdRom ? 2048 : 512; }

std::vector<LunLayout> splitLuns(const PlugSettings& plug, uint64_t flash) {
    if (!plug.domains.empty()) return domainLuns(plug, flash);
    switch (plug.mode) {
    case 0x04:
    case 0x0A: {
        Split s = split(plug, flash, false);
        return {lun(LunKind::kRemovable, s.second), lun(LunKind::kFloppy, s.first)};
    }
    case 0x07:
    case 0x0C: {
        Split s = split(plug, flash, false);
        return {lun(LunKind::kRemovable, s.second), lun(LunKind::kRemovable, s.first)};
    }
    case 0x15: {
        Split s = split(plug, flash, true);
        return {lun(LunKind::kCdRom, s.first), lun(LunKind::kRemovable, s.second)};
    }
    case 0x0E: {
        // The CD-ROM image fills the first half of the first area, a hard-disk image the rest.
        Split s = split(plug, flash, true);
        Area cd{0, (s.first.sectors / 2) / 4 * 4};
        return {lun(LunKind::kCdRom, cd), lun(LunKind::kRemovable, s.second)};
    }
    case 0x08:
    case 0x1A: {
        Split s = split(plug, flash, false);
        return {{LunKind::kRemovable, s.first, s.second, LunGuard::kDiskPassword}};
    }
    default: {
        uint64_t usable = flash > plug.hiddenSize ? flash - plug.hiddenSize : 0;
        return {lun(LunKind::kRemovable, {0, usable})};
    }
    }
}

}  // namespace emu
