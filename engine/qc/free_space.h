// The free-space check of a LUN's FAT volume, shared by both sequencers' QC.
#pragma once

#include <cstdint>

// mustBeEmpty: the volume holds nothing (available, total and free bytes agree, one cluster
// counted for the FAT32 root). minMB, maxMB: capacity limits, 0 for none. 0; else 2-6 with
// *code := the failure's id.
int CheckVolumeFreeSpace(uint8_t letter, bool mustBeEmpty, uint32_t minMB, uint32_t maxMB, uint16_t* code);
