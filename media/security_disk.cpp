/*
 * Maps the disk interface onto the drive's security sector commands, checking each run before its
 * numbers are narrowed to 16 bits.
 */
#include "media/security_disk.h"

#include "device/security_sequences.h"

namespace {

constexpr uint32_t kReadValue = 0;

}  // namespace

int SecuritySectorDisk::read(uint32_t lba, uint32_t count, void* buffer) {
    // Must come before the casts: sector 0x10000 would otherwise narrow to 0.
    if (!SecSectorRunFits(lba, count)) return 1;
    return NT_SecReadSectors(static_cast<uint8_t>(letter_), static_cast<uint16_t>(lba), static_cast<uint16_t>(count),
                             kReadValue, static_cast<uint8_t*>(buffer));
}

int SecuritySectorDisk::write(uint32_t lba, uint32_t count, const void* buffer) {
    if (!SecSectorRunFits(lba, count)) return 1;
    return NT_SecWriteSectors(static_cast<uint8_t>(letter_), static_cast<uint16_t>(lba), static_cast<uint16_t>(count),
                              static_cast<const uint8_t*>(buffer));
}

int SecuritySectorDisk::capacity(uint32_t&, uint32_t&) { return 1; }

bool SecuritySectorDisk::fileFits(uint32_t start, uint64_t bytes) {
    // Rounds up to whole sectors: 513 bytes take 2.
    const uint64_t sectors = (bytes + kSectorBytes - 1) / kSectorBytes;
    // The first test keeps the cast to 32 bits from cutting off a huge count.
    return sectors <= 0x10000 && SecSectorRunFits(start, static_cast<uint32_t>(sectors));
}
