/*
 * Converts block numbers and counts into 512-byte sectors by multiplying with spb, passes them to
 * the disk and hands back the disk's result, stopping at the first piece that fails.
 */
#include "media/block_io.h"

#include <cstddef>

int readBlocks(SectorDisk& disk, uint32_t block, uint32_t count, void* buffer, uint32_t spb) {
    return disk.read(block * spb, count * spb, buffer);
}

int writeBlocksInPieces(SectorDisk& disk, uint32_t block, uint32_t count, const void* buffer, uint32_t spb) {
    // With spb 8, 32768 / 512 / 8 gives 8 blocks, so one command moves 64 sectors.
    const uint32_t piece = kPieceBytes / SectorDisk::kSectorBytes / spb;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint32_t done = 0; done < count;) {
        uint32_t n = count - done < piece ? count - done : piece;
        int r = disk.write((block + done) * spb, n * spb, bytes + size_t(done) * spb * SectorDisk::kSectorBytes);
        if (r != 0) return r;
        done += n;
    }
    return 0;
}

int writeVerifyBlocks(SectorDisk& disk, uint32_t block, uint32_t count, const void* buffer, uint32_t spb) {
    return disk.writeVerify(block * spb, count * spb, buffer);
}
