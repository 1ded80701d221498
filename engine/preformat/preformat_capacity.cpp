// The size of the main area a preformat makes: the flash's capacity class, less what a FAT
// volume of that size needs for itself, in whole flash blocks.
#include <cstdint>

#include "engine/preformat/preformat.h"
#include "engine/preformat/preformat_rd.h"
#include "platform/ini/ini.h"

namespace {

uint64_t ceilDiv(uint64_t x, uint64_t d) { return (x + d - 1) / d; }
uint64_t roundUp(uint64_t x, uint64_t m) { return ceilDiv(x, m) * m; }

// Flash sectors as the capacity rule counts them: die k of 5 and more stands at byte 58 + 4k.
uint64_t flashSectors(const TPreformatRd& rd) {
    if (!rd.diePath()) return uint64_t{rd.plainBlocks()} * rd.interleave() * rd.unitSectors();
    uint64_t blocks = rd.dieBlocks(0) + (rd.flashCount >= 2 ? rd.dieBlocks(1) : 0);
    for (uint32_t k = 2; k < rd.flashCount && blocks != 0; ++k) blocks += rd.u16(k < 5 ? 36 + 4 * k : 58 + 4 * k);
    return blocks * rd.unitSectors();
}

// The class of a flash of s sectors (t MB), in sectors; 0 when it fits none.
uint64_t capacityClass(uint64_t s) {
    const uint64_t t = s / 2048;
    switch (t) {
    case 1024: case 1108: return 1949696;
    case 2048: return 3903488;
    case 4096: return 7811891;
    case 8192: return 15627976;
    case 16384: return 31252480;
    case 32768: return 62504960;
    default: break;
    }
    struct Band {
        uint64_t above, upTo, threshold, value;
    };
    static const Band bands[] = {
        {1108, 2048, 3903488, 3903488},       {2048, 4096, 7802880, 7804880},
        {4096, 8192, 15644752, 15642200},     {8192, 16384, 31252480, 31252480},
        {16384, 32768, 62504960, 62504960},
    };
    for (const Band& b : bands)
        if (t > b.above && t <= b.upTo) return s > b.threshold ? b.value : 0;
    return 0;
}

uint64_t powerOfTwoAtLeast(uint64_t n) {
    uint64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

uint64_t fat32ClusterSectors(uint64_t v) {
    static const uint64_t below[] = {0x20000, 0x40000, 0x80000, 0x1000000, 0x2000000, 0x4000000};
    uint64_t c = 1;
    for (uint64_t limit : below) {
        if (v < limit) return c;
        c <<= 1;
    }
    return 64;
}

uint64_t fat32TableSectors(uint64_t v, uint64_t c) {
    uint64_t f = ((v - 12 + c - 1) / c + 129) >> 7;
    for (int round = 0; round < 10; ++round) {
        const uint64_t next = ((v - 12 - 2 * f) / c + 129) >> 7;
        if (f <= next) break;
        f = next;
    }
    return roundUp(f, 8);
}

// Sectors of the class with the file system's own sectors added.
uint64_t volumeSectors(uint64_t v, uint32_t unit, uint32_t fileSystem1, uint32_t formatType, int32_t clusterSize) {
    const bool fat32 = v >= 0x400000 || (fileSystem1 == 2 && v > 0x10000);
    if (!fat32) {
        const uint64_t c = powerOfTwoAtLeast((v + 65524) / 65525);
        const uint64_t f = (v / c + 2) >> 8;
        const uint64_t extra = formatType == 0 || formatType == 2 ? 64 : 8096;
        return v + (2 * f + 17 - ((2 * f + 1) & 15)) + extra;
    }
    uint64_t c = fat32ClusterSectors(v);
    if (clusterSize > 0 && static_cast<uint64_t>(clusterSize) > c) c = static_cast<uint64_t>(clusterSize);
    if (formatType == 1 && c < 32) c = 32;
    const uint64_t f = fat32TableSectors(v, c);
    return v + roundUp(((2 * f) & 8191) + 8064, unit > 8192 ? unit : 8192);
}

}  // namespace

uint32_t GetTargetCapacity(const TSlotData* slot, const std::string& path, uint16_t*, int32_t clusterSize) {
    const TPreformatRd rd(*slot);
    const uint32_t unit = rd.unitSectors();
    const uint64_t v = capacityClass(flashSectors(rd));
    if (v == 0 || unit == 0) return 0;
    const uint32_t fileSystem1 = plat::ini::readInt(path, "Configuration", "File System 1", 0);
    const uint32_t formatType = plat::ini::readInt(path, "Customize Info", "FormatType", 1);
    uint64_t blocks = ceilDiv(volumeSectors(v, unit, fileSystem1, formatType, clusterSize), unit);
    if (!rd.diePath() && unit <= 1024) {
        blocks = roundUp(roundUp(blocks, 2), rd.interleave());  // a plain flash of sectors has an interleave
    }
    auto result = static_cast<uint32_t>(blocks * unit / 2048);
    if ((slot->InfoPage[396] >> 4) == 5 && rd.flashCount > 1) result &= ~1u;
    return result;
}
