// The whole-drive sector test: every sector written, read back and compared, then the drive
// formatted again.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device/sector_io.h"
#include "device/standard_commands.h"
#include "device/volume_lock.h"
#include "engine/read_write/read_write_test.h"
#include "engine/read_write/sector_test_steps.h"
#include "media/fat_format.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

using namespace sector_test;

constexpr int kCapacityTries = 51;
constexpr uint32_t kCapacityPauseMs = 20;

// The last block address of READ CAPACITY, 0 when the drive never answered.
uint32_t lastBlock(uint8_t letter) {
    uint8_t reply[kReadCapacityLength] = {};
    // At most 51 tries with 20 ms after each failure, about one second. The reply is cleared each
    // time, so a partly filled one never counts as a capacity.
    for (int tries = 0; tries < kCapacityTries; ++tries) {
        if (NT_ReadCapacity(letter, reply) == 0) break;
        std::memset(reply, 0, sizeof reply);
        plat::sleepMs(kCapacityPauseMs);
    }
    std::string line = std::string(1, static_cast<char>(letter)) + ": Read capacity returned: ";
    // Two hex digits, a blank and the terminating zero.
    char byte[4];
    for (uint8_t b : reply) {
        std::snprintf(byte, sizeof byte, "%02X ", b);
        line += byte;
    }
    plat::debugOut("%s", line.c_str());
    // The address is big-endian: 00 0F FF FF is block 0xFFFFF.
    return uint32_t(reply[0]) << 24 | uint32_t(reply[1]) << 16 | uint32_t(reply[2]) << 8 | reply[3];
}

struct Piece {
    uint32_t sector;
    uint32_t count;
};

// The drive in 64-sector chunks, then the rest.
std::vector<Piece> piecesOf(uint32_t sectors) {
    // The pieces are in ascending order without gaps. For 1000 sectors there are 15 chunks up to
    // sector 960, then one piece of 40.
    std::vector<Piece> pieces;
    for (uint32_t s = 0; s + kChunkSectors <= sectors; s += kChunkSectors) pieces.push_back({s, kChunkSectors});
    if (sectors % kChunkSectors) pieces.push_back({sectors - sectors % kChunkSectors, sectors % kChunkSectors});
    return pieces;
}

}  // namespace

// Destroys everything on the drive, the partition table included, which is why it ends with a
// format. A failure in the write or read pass returns before that format and leaves the drive
// without its former volume.
int FullCapacityReadWriteBySector(uint8_t letter, uint16_t* errCode) {
    plat::debugOut("  FullCapacityReadWriteBySector");
    if (!errCode) return 1;
    const uint32_t last = lastBlock(letter);
    if (last == 0) return fail(errCode, 3175, 2);
    // READ CAPACITY names the last block, not the count: 999 means 1000 sectors.
    const uint32_t sectors = last + 1;

    std::vector<uint8_t> pattern(kChunkBytes), read(kChunkBytes);
    fillWithWord(pattern.data(), pattern.size(), kFullCapacityWord);
    DeviceHandle volume = OpenVolume(letter);
    if (!volume) return fail(errCode, 3171, 4);

    const std::vector<Piece> pieces = piecesOf(sectors);
    // The full write pass ends before the first read. The result numbers tell a failure in a whole
    // chunk from one in the shorter rest.
    for (const Piece& p : pieces) {
        if (NT_ReadWriteByHandle(volume, p.sector, p.count, pattern.data(), 0, 0, 0) != 0)
            return fail(errCode, 3171, p.count == kChunkSectors ? 5 : 6);
    }
    for (const Piece& p : pieces) {
        const bool whole = p.count == kChunkSectors;
        // Every chunk holds the same pattern, so without this clearing a read that reports success
        // but delivers nothing would match on the data of the chunk before.
        std::fill(read.begin(), read.end(), 0);
        if (NT_ReadWriteByHandle(volume, p.sector, p.count, read.data(), 1, 0, 0) != 0) {
            plat::debugOut(whole ? "read 3" : "read 4");
            return fail(errCode, 3170, whole ? 7 : 9);
        }
        // Only the sectors of this piece are compared, since the rest of the buffer is zero after
        // a short last piece.
        if (std::memcmp(read.data(), pattern.data(), p.count * kSectorSize) != 0)
            return fail(errCode, 3172, whole ? 8 : 16);
    }
    // The formatter is given the drive letter, not this handle, so the volume is closed before it
    // starts.
    CloseVolume(volume);

    const TFormatOptions options{.VendorFlag = 0, .Area = 0, .PreferFat32 = 0, .ClusterSize = 0, .Mbr = 1,
                                 .Activate = 0, .BootSectorLabel = 0};
    TMediaSlot slot;
    uint8_t fatType = 0;
    if (buildTable(static_cast<char>(letter), 0, sectors, 0, "", &fatType, options, slot) != 0)
        return fail(errCode, 3130, 17);
    return 0;
}
