// The sizes of the drive's areas, from the flash and the parameter file's partition settings:
// the hidden area at the end of the flash, the first area (public disk, floppy or CD-ROM image)
// at its start, and the second area between them.
#include <algorithm>

#include "records/globals.h"
#include "device/page_checks.h"
#include "device/partition_modes.h"
#include "device/protocol.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/production/partition_sizes.h"

namespace {

uint32_t roundUp(uint32_t sectors, uint32_t unit) {
    return static_cast<uint32_t>((uint64_t{sectors} + unit - 1) / unit * unit);
}

}  // namespace

int COnStart_A::ComputePartitionSizes() {
    const uint32_t u = Slot->UnitSize;
    const uint32_t F = Slot->FlashCapacity;
    const uint32_t U = UnitSectors;
    if (u == 0) return FailWith(3002, 1);
    if (F == 0) return FailWith(3002, 2);
    if (U < 2048) return FailWith(3002, 3);

    uint32_t& H = Options.HiddenSectors;
    uint32_t& PB = Options.PartitionBoundarySectors;
    uint32_t& CD = Options.CdromSectors;
    const uint32_t SB = Options.SecureBoundarySectors;
    if (Options.SecureBoundarySet) PB = SB == kRestOfDevice ? 0 : kRestOfDevice;
    if (IsModeInGroup(TargetMode, kSingleArea)) PB = 0;
    if (H != 0) H = roundUp(H, u);
    if (PB != 0) PB = std::max(roundUp(PB, u), U);
    if (CD != 0) CD = std::max(roundUp(CD, u), U);

    uint32_t P = PB;
    if (IsModeInGroup(TargetMode, kFloppyAndDisk)) {
        const uint8_t firstArea = Slot->RdPage[proto::rd::kFirstAreaSize];
        if (firstArea != 0 && firstArea != 0xFF) P = firstArea * 1024u;
        Media.PartitionStartOffset[0] = u > P ? u - P : 0;
    } else if (IsModeInGroup(TargetMode, kSingleArea)) {
        P = 0;
    } else if (TargetMode == 21) {
        if (CD != 0)
            P = CD;
        else if (FileSizeToSectors(ParameterData.CdromImage.c_str(), u, &P) != 0)
            return FailWith(3180, 6);
        P = std::max(P, U);
    } else if (TargetMode == 14) {
        uint32_t cd = 0, hdd = 0;
        if (FileSizeToSectors(ParameterData.CdromImage.c_str(), u, &cd) != 0) return FailWith(3180, 8);
        if (FileSizeToSectors(ParameterData.HddImage.c_str(), u, &hdd) != 0) return FailWith(3180, 9);
        P = 2 * std::max({cd, hdd, U});
    } else {
        P = std::max(P, U);
        if (uint64_t{F} < uint64_t{U} + P + H) {
            if (P < kRestOfDevice && P <= F) return FailWith(3080, 12);
            // The rest of the drive; a secure boundary, unit and hidden area larger than the
            // flash leave no rest, which the size check below refuses.
            const int64_t rest = int64_t{F} - SB - H - (SB < U ? U : 0);
            if (rest < 0) return FailWith(3080, 16);
            P = static_cast<uint32_t>(rest / u * u);
        }
    }

    PB = P;
    PublicSectors = P;
    if (uint64_t{P} + U + H > F) return FailWith(3080, 16);
    return 0;
}
