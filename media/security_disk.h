// The security sectors of a drive as a disk: one vendor command per sector (FF 60 to write,
// FF 61 with value 0 to read). Their numbers are 16 bits wide, so a run past sector 0xFFFF is
// refused rather than wrapped onto sector 0.
#pragma once

#include <cstdint>

#include "media/sector_disk.h"

class SecuritySectorDisk : public SectorDisk {
public:
    explicit SecuritySectorDisk(char letter) : letter_(letter) {}

    int read(uint32_t lba, uint32_t count, void* buffer) override;
    int write(uint32_t lba, uint32_t count, const void* buffer) override;
    // The security sectors have no capacity query: 1.
    int capacity(uint32_t& blocks, uint32_t& blockLength) override;

    // Whether the sectors of a file of `bytes` from start can be reached at all.
    static bool fileFits(uint32_t start, uint64_t bytes);

private:
    char letter_;
};
