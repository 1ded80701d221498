/*
 * Checks the arithmetic that picks the sector ranges to test and places a LUN within the flash,
 * using hand-filled slots and no drive. HeadTailRegions needs just a capacity, while
 * DieBoundaryRegions derives block boundaries from the slot's pages. RegionsInLun then shifts such
 * flash ranges into a LUN's own numbering, for which LunFlashStart supplies the start.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/read_write/read_write_test.h"

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

using Regions = std::vector<TTestRegion>;

// Ends are exclusive. With 2048 sectors the tail starts at 1024, just where the head ends, and
// both stay; with 1500 it would start at 476, inside the head, so the two merge.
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
    // The two counts go to different places in spite of the member's name: dies lands here,
    // chipEnables in byte 35 of the page itself.
    slot.FlashDetail.RdByte35 = d.dies;
    for (size_t k = 0; k < d.dieBlocks.size(); ++k) {
        // The first two block counts sit at 25 and 29, and from the third on the offset is 36 +
        // 4k, so k = 2 gives 44.
        const size_t at = k == 0 ? 25 : k == 1 ? 29 : 36 + 4 * k;
        put16(rd + at, d.dieBlocks[k]);
    }
    return slot;
}

// A boundary is the running sum of blocks times the unit, and its region is the 2048 sectors
// before it. Dies of 1000, 1000 and 1200 blocks with unit 256 end at 256000, 512000 and 819200, so
// the first such region starts at 253952.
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

// The flash regions of two chip enables of 4096 blocks of 256 sectors.
const Regions kTwoChipEnables{{0, 2048}, {1046528, 1048576}, {2095104, 2097152}};

// Flash sectors become LUN sectors by subtracting lunStart: 1046528 - 131072 = 915456. A region
// has to lie wholly inside the LUN. With capacity 1964032 the last one would begin at 1964032, the
// LUN's end, and drops out.
TEST(RegionsInLun, TheLunsOwnStartAndTheFlashRegionsInsideItInItsSectors) {
    struct Case {
        const char* what;
        uint32_t lunStart;
        uint32_t capacity;
        Regions regions;
    } cases[] = {
        {"the whole flash", 0, 2097152, kTwoChipEnables},
        {"a first area below the first boundary", 0, 131072, {{0, 2048}}},
        {"a second area from sector 131072 to the end", 131072, 1966080,
         {{0, 2048}, {915456, 917504}, {1964032, 1966080}}},
        {"a second area that ends before the flash does (hidden area)", 131072, 1964032,
         {{0, 2048}, {915456, 917504}}},
        {"a region that straddles the LUN's start is left out", 1047552, 1049600, {{0, 2048}, {1047552, 1049600}}},
    };
    for (const auto& c : cases) EXPECT_EQ(RegionsInLun(kTwoChipEnables, c.lunStart, c.capacity), c.regions) << c.what;
}

// In mode 8 the LUN index is 0 both times, so the capacity decides: equal to the first area it
// starts at 0, otherwise behind it. In mode 21 a first area of 2050 sectors rounds down to 2048,
// as a CD-ROM block spans four sectors.
TEST(LunFlashStart, TheLunOfTheSecondAreaStartsBehindTheFirstArea) {
    struct Case {
        const char* what;
        uint8_t mode;
        uint32_t firstArea;  // INFO bytes 508-511
        uint8_t lun;
        uint32_t capacity;
        std::optional<uint32_t> start;
    } cases[] = {
        {"mode 3: one LUN over the flash", 3, 0, 0, 2095104, 0},
        {"a factory-new drive", 0xFF, 0, 0, 2097152, 0},
        {"mode 7: LUN 0 shows the second area", 7, 131072, 0, 1966080, 131072},
        {"mode 7: LUN 1 shows the first area", 7, 131072, 1, 131072, 0},
        {"mode 4: LUN 0 shows the second area", 4, 2048, 0, 2095104, 2048},
        {"mode 4: the floppy LUN shows the first area", 4, 2048, 1, 2048, 0},
        {"mode 21: the CD-ROM shows the first area", 21, 2050, 0, 2048, 0},
        {"mode 21: the disk starts behind whole CD-ROM blocks", 21, 2050, 1, 2095104, 2048},
        {"mode 8, private area closed: the first area", 8, 131072, 0, 131072, 0},
        {"mode 8, private area open: the second area", 8, 131072, 0, 1966080, 131072},
        {"mode 7 without a first-area size: not known", 7, 0, 0, 2064384, std::nullopt},
        {"mode 7 without a first-area size: LUN 1 still starts the flash", 7, 0, 1, 32768, 0},
    };
    for (const auto& c : cases) {
        TSlotData slot;
        slot.InfoPage[390] = c.mode;
        // Stored high byte first, unlike put16: 131072 becomes 00 02 00 00.
        for (int i = 0; i < 4; ++i) slot.InfoBuffer[508 + i] = static_cast<uint8_t>(c.firstArea >> (24 - 8 * i));
        EXPECT_EQ(LunFlashStart(slot, c.lun, c.capacity), c.start) << c.what;
    }
}

}  // namespace
