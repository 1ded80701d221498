// Constant sector images the formatter starts from.
#pragma once

#include <cstdint>

// MBR: boot code, disk signature 18 2E 07 C3 at 440, empty partition table, 55 AA.
void fillMbrTemplate(uint8_t* sector);
// FAT12/16 boot sector: 2 FATs, 512 root entries, media F8, extended signature, "FAT12   ".
void fillFat16BootTemplate(uint8_t* sector);
// FAT32 boot region of three sectors: boot sector, FSInfo, boot code.
void fillFat32BootTemplate(uint8_t* region);
