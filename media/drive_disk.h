// The sector-disk interface bound to a drive letter through the sector commands of device/:
// each transfer by letter with its own handle, or through the volume handle while the volume is
// held (locked and dismounted) for a format. Transfers go in 512-byte sectors; after a capacity
// query that finds longer blocks they go in the drive's blocks (sector numbers and counts then
// multiples of the block).
#pragma once

#include <cstdint>

#include "device/device_handle.h"
#include "media/sector_disk.h"

class DriveDisk : public SectorDisk {
public:
    DriveDisk(char letter, uint8_t vendorFlag, uint8_t area);
    ~DriveDisk() override;
    DriveDisk(const DriveDisk&) = delete;
    DriveDisk& operator=(const DriveDisk&) = delete;

    int read(uint32_t lba, uint32_t count, void* buffer) override;
    int write(uint32_t lba, uint32_t count, const void* buffer) override;
    int capacity(uint32_t& blocks, uint32_t& blockLength) override;
    int writeVerify(uint32_t lba, uint32_t count, const void* buffer) override;
    // Locks and dismounts the letter's volume; when that fails, transfers go on by letter.
    int acquireVolume() override;
    int releaseVolume() override;
    // From the drive's "RD" page.
    uint32_t flashUnit() override;

    char letter() const { return letter_; }

private:
    char letter_;
    uint8_t vendorFlag_;
    uint8_t area_;
    DeviceHandle volume_;
    uint32_t unit_ = 1;
};

// The smallest multiple of the drive's flash unit above 2 x fatSectors + 8191; 0 when the "RD"
// page cannot be read or its unit is 0.
uint32_t GetFlashAlignedDataStart(char drive, uint32_t size, uint32_t fatSectors);
