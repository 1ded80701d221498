/*
 * Checks the arithmetic that turns a capacity in MB into the layout words, on slot data built by
 * hand and without a drive. A helper fills in the geometry bytes, ComputePreformatLayout works out
 * the words, and the expected values are written as sums so that their parts stay visible. In
 * these cases a word is the die's block count less the blocks its share of the capacity takes and
 * less 12 more. ProportionalShare is also tested alone.
 */
#include <gtest/gtest.h>

#include "engine/preformat/preformat.h"

namespace {

void putLittle16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void putBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// A die-rule flash: 2048-sector blocks (one block per MB), 1024 blocks per chip.
TSlotData dieFlash(uint8_t flashCount, std::initializer_list<uint16_t> dieWords) {
    TSlotData slot;
    slot.RdPage[1] = 2;
    putLittle16(slot.RdPage + 4, 2048);
    putLittle16(slot.RdPage + 6, 1024);
    slot.RdPage[13] = 0xAD;
    slot.RdPage[35] = 1;
    slot.FlashDetail.ChipEnables = flashCount;
    int i = 0;
    // The die words are stored high byte first from byte 60, while the counts above are low byte
    // first.
    for (uint16_t z : dieWords) putBe16(slot.RdPage + 60 + 2 * i++, z);
    return slot;
}

TPreformatLayout layoutOf(const TSlotData& slot, uint32_t mb, bool noMedium) {
    TPreformatLayout layout;
    ComputePreformatLayout(slot, mb, noMedium, layout);
    return layout;
}

TEST(PreformatLayout, TwoDiesOneEmptyWithoutMediumSplitTheCapacityInHalves) {
    const TPreformatLayout layout = layoutOf(dieFlash(2, {1, 0}), 101, true);
    // Both start from half of 1024 x 2 x 1 blocks; die 1 takes 50 blocks, die 0 the odd 51.
    EXPECT_EQ(layout.L[1], 1024 - 50 - 12);
    EXPECT_EQ(layout.L[0], 1024 - 51 - 12);
}

TEST(PreformatLayout, TheDieShareGivesTheLastDieTheRest) {
    TSlotData slot = dieFlash(3, {2, 1, 1});
    // Three dies of 1000 blocks, with 10, 20 and 30 added below. The sums 1010 and 1020 round up
    // to 1024, while 1030 passes it and becomes 2048.
    for (int k = 0; k < 3; ++k) putLittle16(slot.RdPage + (k == 0 ? 25 : k == 1 ? 29 : 44), 1000);
    putLittle16(slot.RdPage + 31, 10);
    putLittle16(slot.RdPage + 33, 20);
    putLittle16(slot.RdPage + 54, 30);
    const TPreformatLayout layout = layoutOf(slot, 1200, false);
    EXPECT_EQ(layout.L[0], 1024 - (600 + 12));  // half of 1200 by the weights 2, 1, 1
    EXPECT_EQ(layout.L[1], 1024 - (300 + 12));  // half of the remaining 600
    EXPECT_EQ(layout.L[2], 2048 - (300 + 12));  // the rest; 1030 blocks round up to 2048
    EXPECT_EQ(layout.L[3], 0);
}

TEST(PreformatLayout, ThePlainRuleLeavesOutWhatTheCapacityDoesNotUse) {
    TSlotData slot;
    putLittle16(slot.RdPage + 4, 256);
    putLittle16(slot.RdPage + 6, 8192);
    putLittle16(slot.RdPage + 21, 8192);
    slot.RdPage[35] = 1;
    slot.FlashDetail.ChipEnables = 1;
    const TPreformatLayout layout = layoutOf(slot, 956, false);
    // A block of 256 sectors is an eighth of a MB, so 956 MB take 956 x 8 = 7648 blocks.
    EXPECT_EQ(layout.L[0], 8192 + 24 - 7648 - 12);
    EXPECT_EQ(layout.L[1], 0);
}

TEST(PreformatLayout, DeviceCountsNeverOverrunTheTablesOrDivideByZero) {
    TSlotData noUnit = dieFlash(2, {1, 1});
    putLittle16(noUnit.RdPage + 4, 0);
    TSlotData noInterleave;
    // Byte 35 is left unset here, the value the other layouts set to 1.
    putLittle16(noInterleave.RdPage + 4, 256);
    putLittle16(noInterleave.RdPage + 6, 8192);
    noInterleave.FlashDetail.ChipEnables = 1;
    TSlotData noBlocksPerChip = dieFlash(2, {1, 1});
    putLittle16(noBlocksPerChip.RdPage + 6, 0);
    TSlotData tooManyDies = dieFlash(40, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    for (const TSlotData* slot : {&noUnit, &noInterleave, &noBlocksPerChip}) {
        const TPreformatLayout layout = layoutOf(*slot, 100, false);
        for (uint16_t w : layout.L) EXPECT_EQ(w, 0);
    }
    const TPreformatLayout layout = layoutOf(tooManyDies, 160, true);
    // 160 MB over sixteen equal weights give 10 blocks to a die, so each word is 1024 - 22 = 1002,
    // although the flash count says 40.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(layout.L[i], static_cast<uint16_t>(1024 - (10 + 12))) << i;
}

TEST(PreformatLayout, ProportionalShares) {
    const uint32_t w[4] = {3, 1, 0, 0};
    // The weights are summed from the asked index to the last one: 400 x 3 / 4 = 300, and then 400
    // x 1 / 1 = 400. In the third call that sum is 0, and so is the share.
    EXPECT_EQ(ProportionalShare(400, 0, 1, w), 300u);
    EXPECT_EQ(ProportionalShare(400, 1, 1, w), 400u);
    EXPECT_EQ(ProportionalShare(400, 2, 3, w), 0u);
}

}  // namespace
