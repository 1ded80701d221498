/*
 * Writes a run of sectors, reads it back into a scratch buffer and compares the bytes.
 */
#include "media/sector_disk.h"

#include <cstring>
#include <memory>

#include "platform/sys/debug.h"

int SectorDisk::writeVerify(uint32_t lba, uint32_t count, const void* buffer) {
    // The bound keeps the read-back inside its buffer of 128 * 512 = 65536 bytes.
    if (count > kMaxTransferSectors) return 2;
    if (write(lba, count, buffer) != 0) return 16;
    auto readBack = std::make_unique<uint8_t[]>(kMaxTransferSectors * kSectorBytes);
    if (read(lba, count, readBack.get()) != 0) return 17;
    if (std::memcmp(readBack.get(), buffer, size_t(count) * kSectorBytes) != 0) {
        plat::debugOut("ERR: WriteVerify, address=%u, secNo=%u", lba, count);
        return 18;
    }
    return 0;
}
