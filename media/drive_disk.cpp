/*
 * Carries out sector-disk calls on a drive letter by choosing among three command routes. Reads
 * and writes use the block-aligned commands once capacity has found blocks of 1024 bytes or more,
 * otherwise the volume handle if one is held, otherwise the letter alone. So capacity and
 * acquireVolume change how later transfers travel, and the destructor releases a volume still
 * held.
 */
#include "media/drive_disk.h"

#include "device/info_pages.h"
#include "device/sector_io.h"
#include "device/standard_commands.h"
#include "device/volume_lock.h"
#include "media/fat_format.h"
#include "device/byte_order.h"

namespace {

// The "RD" page's flash unit (sectors per flash block); 0 when the page cannot be read.
uint32_t ReadFlashUnit(char drive) {
    uint8_t page[1024] = {};
    if (NT_ReadInfoBlock_All(0, uint8_t(drive), proto::kPageRd, page) != 0) return 0;
    return little16(page + proto::rd::kUnitSectors);
}

}  // namespace

DriveDisk::DriveDisk(char letter, uint8_t vendorFlag, uint8_t area)
    : letter_(letter), vendorFlag_(vendorFlag), area_(area) {}

// releaseVolume is virtual, but a call from the destructor runs this class's version.
DriveDisk::~DriveDisk() {
    releaseVolume();
}

int DriveDisk::read(uint32_t lba, uint32_t count, void* buffer) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (unit_ > 1) return NT_ReadSectorsAligned(uint8_t(letter_), lba, count, bytes, unit_, vendorFlag_, area_);
    if (volume_) return NT_ReadWriteByHandle(volume_, lba, count, bytes, 1, vendorFlag_, area_);
    return NT_ReadWrite(uint8_t(letter_), lba, count, bytes, 1, vendorFlag_, area_);
}

int DriveDisk::write(uint32_t lba, uint32_t count, const void* buffer) {
    // The sector commands take one buffer for both directions; a write only reads from it.
    auto* bytes = const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer));
    if (unit_ > 1) return NT_WriteSectorsAligned(uint8_t(letter_), lba, count, bytes, unit_, vendorFlag_, area_);
    // The fifth argument gives the direction: 0 here for a write, 1 in read.
    if (volume_) return NT_ReadWriteByHandle(volume_, lba, count, bytes, 0, vendorFlag_, area_);
    return NT_ReadWrite(uint8_t(letter_), lba, count, bytes, 0, vendorFlag_, area_);
}

int DriveDisk::capacity(uint32_t& blocks, uint32_t& blockLength) {
    uint16_t length = 0;
    int r = NT_GetCapacity(uint8_t(letter_), &blocks, &length);
    blockLength = length;
    // A length of 4096 gives 8 sectors per block. A failed query or a length under 512 leaves the
    // unit from before.
    if (r == 0 && length >= 512) unit_ = length / 512;
    return r;
}

int DriveDisk::writeVerify(uint32_t lba, uint32_t count, const void* buffer) {
    return WriteVerify(uint8_t(letter_), lba, count, static_cast<const uint8_t*>(buffer), 0, vendorFlag_, area_,
                       volume_ ? &volume_ : nullptr);
}

int DriveDisk::acquireVolume() {
    return OpenLockVolume(kVolumeByLetter, uint8_t(letter_), volume_);
}

int DriveDisk::releaseVolume() {
    // Having no volume to release counts as success, so the destructor can call this without a
    // check.
    if (!volume_) return 0;
    return UnlockCloseVolume(kVolumeByLetter, volume_);
}

// Each call reads the page from the drive again; the unit is not kept.
uint32_t DriveDisk::flashUnit() {
    return ReadFlashUnit(letter_);
}

uint32_t GetFlashAlignedDataStart(char drive, uint32_t, uint32_t fatSectors) {
    return GetFlashAlignedDataStart(ReadFlashUnit(drive), fatSectors);
}
