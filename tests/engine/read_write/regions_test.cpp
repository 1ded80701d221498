#include <gtest/gtest.h>

#include <vector>

#include "engine/read_write/read_write_test.h"

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

using Regions = std::vector<TTestRegion>;

TEST(HeadTailRegions, FirstAndLast1024Sectors) {
    struct Case {
        uint32_t capacity;
        Regions regions;
    } cases[] = {
        {2097152, {{0, 1024}, {2096128, 2097152}}},
        {2048, {{0, 1024}, {1024, 2048}}},
        {1500, {{0, 1500}}},  // head and tail overlap: one region
        {600, {{0, 1024}}},
    };
    for (const auto& c : cases) EXPECT_EQ(HeadTailRegions(c.capacity), c.regions) << c.capacity;
}

struct DieLayout {
    const char* what;
    uint8_t layout;
    uint16_t unit;
    uint8_t dies;  // flash detail byte 11
    std::vector<uint16_t> dieBlocks;
    uint16_t blocksPerChipEnable;
    uint8_t chipEnables;  // "RD" byte 35
    Regions regions;
};

TSlotData slotWith(const DieLayout& d) {
    TSlotData slot;
    uint8_t* rd = slot.RdPage;
    rd[13] = d.layout;
    put16(rd + 4, d.unit);
    put16(rd + 21, d.blocksPerChipEnable);
    rd[35] = d.chipEnables;
    slot.FlashDetail.RdByte35 = d.dies;
    for (size_t k = 0; k < d.dieBlocks.size(); ++k) {
        const size_t at = k == 0 ? 25 : k == 1 ? 29 : 36 + 4 * k;
        put16(rd + at, d.dieBlocks[k]);
    }
    return slot;
}

TEST(DieBoundaryRegions, StartAndTheSectorsBeforeEachBoundary) {
    const DieLayout cases[] = {
        {"three dies of 1000, 1000 and 1200 blocks", 0xAD, 256, 3, {1000, 1000, 1200}, 0, 0,
         {{0, 2048}, {253952, 256000}, {509952, 512000}, {817152, 819200}}},
        {"the same with layout DD", 0xDD, 256, 3, {1000, 1000, 1200}, 0, 0,
         {{0, 2048}, {253952, 256000}, {509952, 512000}, {817152, 819200}}},
        {"two chip enables of 4096 blocks", 0x00, 256, 0, {}, 4096, 2,
         {{0, 2048}, {1046528, 1048576}, {2095104, 2097152}}},
        {"one chip enable: its end", 0x00, 256, 0, {}, 8192, 1, {{0, 2048}, {2095104, 2097152}}},
        {"a die end below 2048 sectors joins the first region", 0xAD, 256, 2, {4, 1000}, 0, 0,
         {{0, 2048}, {254976, 257024}}},
        {"no unit: only the start", 0x00, 0, 0, {}, 4096, 2, {{0, 2048}}},
    };
    for (const auto& c : cases) EXPECT_EQ(DieBoundaryRegions(slotWith(c)), c.regions) << c.what;
}

}  // namespace
