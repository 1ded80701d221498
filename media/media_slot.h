// The values a slot hands to the formatter and the writers and reads back right after them. Every
// slot formats its own drive on its own thread, so each keeps its own record instead of sharing
// process-wide variables.
#pragma once

#include <cstdint>

struct TMediaSlot {
    // Logical block length of the drive under test / 512 (from READ CAPACITY); the formatter
    // counts every sector in such blocks.
    uint32_t SectorsPerBlock = 1;
    // Entry 0 is added to the fixed start of a FAT16 or FAT32 partition behind an MBR; the later
    // entries hold the starts of the volumes formatted one after another.
    uint32_t PartitionStartOffset[8] = {};
    // The block of the boot sector of the volume that buildTable wrote last.
    uint32_t FormattedVolumeStart = 0;
    // The parameter file's FormatType (0 or 2: the plain layout; others pad and align to flash).
    uint8_t FormatType = 0;
};
