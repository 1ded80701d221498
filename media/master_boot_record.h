// The master boot record in front of a volume, and where the volume lies behind it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/fat_format.h"

// Boot regions (MBR track, boot sectors) are built in one buffer of this size.
inline constexpr size_t kBootRegionBytes = 32 * 1024;

enum PartitionType : uint8_t { kTypeFat12 = 0x01, kTypeFat16Lba = 0x0E, kTypeFat32Lba = 0x0C };

// Where the volume lies, in blocks.
struct Placement {
    uint32_t Start;
    uint32_t Length;
};

// Where the volume of a request lands: behind the MBR's track(s) or at the start of the range.
// 0, or kFormatNullArgument / kFormatTooSmall.
int placeVolume(const TBuildRequest& request, int fatBits, const TMediaSlot& slot, Placement& placement);

// The MBR with partition 1 and the format stamp, written and verified over the first track.
int writeMbr(SectorDisk& disk, const TBuildRequest& request, int fatBits, uint8_t type, const TMediaSlot& slot);
