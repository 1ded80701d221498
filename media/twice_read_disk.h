// A sector disk whose every read is made twice: two answers that differ fail the read, as the
// drive's sectors cannot be trusted. The folder copy reads the boot sector, FATs and directories
// the formatter wrote and writes them back with its changes, so one sector that reached the host
// wrong would be written back wrong and the drive would pass with a damaged volume.
#pragma once

#include <cstdint>
#include <vector>

#include "media/sector_disk.h"

class TwiceReadDisk : public SectorDisk {
public:
    static constexpr int kReadsDiffer = 18;  // as a write verify's data that read back different

    explicit TwiceReadDisk(SectorDisk& disk) : disk_(disk) {}

    int read(uint32_t lba, uint32_t count, void* buffer) override;
    int write(uint32_t lba, uint32_t count, const void* buffer) override { return disk_.write(lba, count, buffer); }
    int capacity(uint32_t& blocks, uint32_t& blockLength) override { return disk_.capacity(blocks, blockLength); }
    int writeVerify(uint32_t lba, uint32_t count, const void* buffer) override {
        return disk_.writeVerify(lba, count, buffer);
    }
    int acquireVolume() override { return disk_.acquireVolume(); }
    int releaseVolume() override { return disk_.releaseVolume(); }
    uint32_t flashUnit() override { return disk_.flashUnit(); }

private:
    SectorDisk& disk_;
    std::vector<uint8_t> again_;
};
