#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "media/block_io.h"
#include "media/fat_format.h"
#include "device/byte_order.h"
#include "platform/sys/debug.h"

namespace {

constexpr size_t kFirstEntriesBytes = 12;  // the longest head putFirstEntries writes

// The first FAT entries: the media byte in the low byte of entry 0, the rest all ones; on FAT32
// cluster 2, the root directory, ends its chain at once.
void putFirstEntries(uint8_t* fat, int fatBits, uint8_t media) {
    if (fatBits == 12) {
        const uint8_t head[] = {media, 0xFF, 0xFF};
        std::memcpy(fat, head, sizeof head);
        return;
    }
    if (fatBits == 16) {
        const uint8_t head[] = {media, 0xFF, 0xFF, 0xFF};
        std::memcpy(fat, head, sizeof head);
        return;
    }
    const uint8_t head[] = {media, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
    std::memcpy(fat, head, sizeof head);
}

bool labelBelongsInRoot(const uint8_t* label) {
    return label != nullptr && label[0] != 0 && std::memcmp(label, "UNKNOW_X", 8) != 0;
}

}  // namespace

int Clear_FAT(SectorDisk& disk, uint32_t volumeStart, int fatBits, const uint8_t* label, uint32_t spb) {
    const uint32_t blockBytes = spb * 512;
    uint8_t boot[6 * 1024] = {};
    if (int r = readBlocks(disk, volumeStart, 8 / spb, boot, spb)) return r;

    uint32_t fatSectors;
    uint32_t rootSectors;
    if (fatBits == 32) {
        fatSectors = little32(boot + 36);
        rootSectors = boot[13];
    } else {
        fatSectors = little16(boot + 22);
        rootSectors = little16(boot + 17) / 16 / spb;
    }
    const uint32_t reserved = little16(boot + 14);
    // Each FAT copy is written a piece at a time from one piece of memory: the first piece holds
    // the first entries, every later one zeros, so the FAT never needs a buffer of its own size.
    const uint32_t piece = kPieceBytes / SectorDisk::kSectorBytes / spb;
    const size_t bytes = size_t(std::max(std::min(fatSectors, piece), rootSectors)) * blockBytes;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]());
    if (!buffer) {
        plat::debugOut("Clear_FAT: malloc fail");
        return kFormatNoMemory;
    }
    uint32_t position = volumeStart + reserved;
    for (int copy = 0; copy < 2; ++copy) {
        for (uint32_t done = 0; done < fatSectors;) {
            // The media byte follows the boot sector's, so a floppy layout's FAT says F0 as well.
            if (done == 0) putFirstEntries(buffer.get(), fatBits, boot[21]);
            const uint32_t n = std::min(piece, fatSectors - done);
            if (int r = writeBlocksInPieces(disk, position + done, n, buffer.get(), spb)) return r;
            if (done == 0) std::memset(buffer.get(), 0, kFirstEntriesBytes);
            done += n;
        }
        position += fatSectors;
    }

    std::memset(buffer.get(), 0, size_t(rootSectors) * blockBytes);
    if (labelBelongsInRoot(label)) {
        uint8_t* entry = buffer.get();
        std::memset(entry, ' ', 11);
        for (int i = 0; i < 11 && label[i] != 0; ++i) entry[i] = label[i];
        entry[11] = 0x28;
    }
    return writeBlocksInPieces(disk, position, rootSectors, buffer.get(), spb);
}
