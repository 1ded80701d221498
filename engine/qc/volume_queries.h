// What both sequencers' QC asks of a LUN's FAT volume: its free space and its label.
#pragma once

#include <cstdint>
#include <string>

// mustBeEmpty: the volume holds nothing (available, total and free bytes agree, one cluster
// counted for the FAT32 root). minMB, maxMB: capacity limits, 0 for none. 0; else 2-6 with
// *code := the failure's id.
int CheckVolumeFreeSpace(uint8_t letter, bool mustBeEmpty, uint32_t minMB, uint32_t maxMB, uint16_t* code);

// The label from the root directory (lockPartition 1; root holds its first entries) or from the
// volume query: 0; 10 no label entry in the root; 11 the volume cannot be queried.
int ReadVolumeLabel(uint8_t letter, const uint8_t* root, uint8_t lockPartition, std::string& label);
