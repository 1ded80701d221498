// The drive's FAT layout as the removable-image compare walks it: boot sector found at sector 0
// or behind the MBR, geometry, and FAT32 entries looked up through a 256-sector window.
#pragma once

#include <cstdint>
#include <memory>

#include "media/sector_disk.h"

class TFatImageReader {
public:
    static constexpr uint32_t kWindowSectors = 256;

    explicit TFatImageReader(SectorDisk& disk);
    // 0 (VolumePresent tells whether a boot signature was found); 1 sector 0 unreadable; 2 the
    // partition's boot sector unreadable; 3 no 55 AA there; 4 no jump; 5 no FAT type; 6 no root
    // on FAT12/16; 7 inconsistent; 8 too many clusters for the type.
    int Mount();
    // 0 with the entry; 3 the window could not be read; 6 the cluster lies outside the FAT.
    int Fat32Entry(uint32_t cluster, uint32_t& entry);

    bool VolumePresent = false;
    int FatKind = 0;
    uint32_t VolumeStart = 0;
    uint8_t BootSector[512] = {};
    uint32_t FatSize = 0;
    uint32_t ReservedSectors = 0;
    uint32_t FatCopies = 0;
    uint32_t RootSectors = 0;
    uint32_t TotalSectors = 0;
    uint32_t SectorsPerCluster = 0;
    uint32_t ClusterCount = 0;
    uint32_t FirstDataSector = 0;
    uint32_t FatStart = 0;
    uint32_t RootCluster = 0;

private:
    int ReadSectors(uint32_t lba, uint32_t count, uint8_t* buffer);

    SectorDisk& disk_;
    std::unique_ptr<uint8_t[]> window_;
    uint32_t windowStart_ = 0;
    bool windowLoaded_ = false;
};
