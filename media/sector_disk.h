// The narrow disk interface under the media code: the formatter, the folder copier, the image
// writers and the compares reach sectors only through it, so all of them run on a drive (through
// the sector commands of device/) as well as on an in-memory or file image.
#pragma once

#include <cstdint>

// Sector numbers and counts are 512-byte sectors. Results are the device layer's codes: 0 success,
// anything else a failure to pass on.
class SectorDisk {
public:
    static constexpr uint32_t kSectorBytes = 512;
    // The largest single transfer of the pass-through layer, in sectors.
    static constexpr uint32_t kMaxTransferSectors = 128;

    virtual ~SectorDisk() = default;
    virtual int read(uint32_t lba, uint32_t count, void* buffer) = 0;
    virtual int write(uint32_t lba, uint32_t count, const void* buffer) = 0;
    // READ CAPACITY: the number of device blocks and the block length in bytes.
    virtual int capacity(uint32_t& blocks, uint32_t& blockLength) = 0;

    // Write, read back and compare at most kMaxTransferSectors sectors: 0; 2 too many sectors;
    // 16 the write failed; 17 the read-back failed; 18 the data read back differs.
    virtual int writeVerify(uint32_t lba, uint32_t count, const void* buffer);

    // Takes the volume away from the host's file system for raw writing, and gives it back.
    // A disk without a host file system has nothing to do (0). The result of release is 0 or
    // non-zero when the volume could not be given back.
    virtual int acquireVolume() { return 0; }
    virtual int releaseVolume() { return 0; }

    // The flash block of the drive in sectors (what a flash-aligned format aligns to); 0 when
    // the disk does not know it.
    virtual uint32_t flashUnit() { return 0; }
};
