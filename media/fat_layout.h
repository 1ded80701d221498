// The formatter's layout rules: cluster size, FAT size and reserved area of each FAT type, from
// the volume's length in blocks.
#pragma once

#include <cstdint>

struct TFatLayout {
    uint32_t SectorsPerCluster = 0;
    uint32_t FatSectors = 0;
    uint32_t ReservedSectors = 0;
    uint32_t RootSectors = 0;
    uint32_t ClusterCount = 0;
};

// Cluster counts as the published rule reads them: below 4085 FAT12, below 65525 FAT16.
inline constexpr uint32_t kFat12ClusterLimit = 4085;
inline constexpr uint32_t kFat16ClusterLimit = 65525;

// Each returns 0, or a formatter result (kFormatTooSmall, kFormatNoFlashAlignment).
int fat12Layout(uint32_t length, uint32_t sectorsPerBlock, uint32_t requestedCluster, TFatLayout& layout);
int fat16Layout(uint32_t length, uint32_t sectorsPerBlock, uint32_t requestedCluster, uint8_t formatType,
                TFatLayout& layout);
// clusterLimit, when not 0, caps the cluster size the rules give.
int fat32Layout(uint32_t length, uint32_t sectorsPerBlock, uint32_t requestedCluster, uint32_t clusterLimit,
                uint8_t formatType, uint32_t flashUnit, TFatLayout& layout);

// The cluster size a FAT32 volume of this length gets: the rules' size, halved while it would
// leave fewer clusters than FAT32 needs (every other system would read such a volume as FAT16).
// 0 when not even one sector per cluster gives enough: the volume must be FAT16 then. A layout
// the rules refuse keeps the rules' size, so that the builder reports why.
uint32_t fat32ClusterSize(uint32_t length, uint32_t sectorsPerBlock, uint32_t requestedCluster, uint8_t formatType,
                          uint32_t flashUnit);

// Blocks of 512 to 4096 bytes; any other block has no track or backup layout to divide into.
inline bool validSectorsPerBlock(uint32_t sectorsPerBlock) {
    return sectorsPerBlock != 0 && 8 % sectorsPerBlock == 0;
}

// Root directory blocks of the 512-entry FAT12/16 root.
uint32_t fixedRootSectors(uint32_t sectorsPerBlock);
