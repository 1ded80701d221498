/*
 * Pins down what an emptied slot looks like, for a single slot and for the whole table. dirty()
 * gives a slot values unlike the empty state, Reset() is called, and the checks then look both for
 * leftovers and for the two fields that must survive, FirmwareInfo and ForceInfoByte299. The
 * buffers are compared over their full length through allBytes(), so a partly cleared one fails.
 * The last test fixes field widths and a record size at compile time.
 */
#include "records/slot_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each memset covers the whole array, so its last bytes are dirty too. SlotIndex and DriveLetters
// are empty at 0xFF and not at 0, which makes 3 and 'E' dirty values for them.
void dirty(TSlotData& s) {
    s.SlotIndex = 3;
    s.LetterCount = 2;
    std::memset(s.DriveLetters, 'E', sizeof s.DriveLetters);
    std::memset(s.LunOfLetter, 1, sizeof s.LunOfLetter);
    std::memset(s.DriveTypes, 2, sizeof s.DriveTypes);
    std::memset(s.RdPage, 0xA5, sizeof s.RdPage);
    std::memset(s.InfoPage, 0x11, sizeof s.InfoPage);
    std::memset(s.InfoBuffer, 0x22, sizeof s.InfoBuffer);
    std::memset(s.InfoBufferCopy, 0x33, sizeof s.InfoBufferCopy);
    s.WorkResult = s.IspResult = -2;
    s.ChipSizeMB = 1024;
    s.IcId = 0x461;
    s.SerialText = "0123";
    s.StartClock = 77;
    s.FlashDetail.Maker = 0xEC;
    s.FlashDetail.ChipSizeMB = 1024;
    s.ErrCode = 3002;
    s.TestItem = 0x10;
    std::memset(s.FirmwareInfo, 0x44, sizeof s.FirmwareInfo);
    s.FlashLevel = 4;
    s.FlashCapacity = 1 << 20;
    s.UnitSize = 256;
    s.ForceInfoByte299 = 1;
}

// Stops at the first byte that differs, and gives true when n is 0. The caller must keep n within
// the buffer.
bool allBytes(const uint8_t* p, std::size_t n, uint8_t v) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != v) return false;
    return true;
}

TEST(SlotReset, EmptiesTheSlotButKeepsFirmwareInfoAndTheInfoByteRequest) {
    TSlotData s;
    dirty(s);
    s.Reset();
    EXPECT_EQ(s.SlotIndex, 0xFF);
    EXPECT_EQ(s.LetterCount, 0);
    EXPECT_TRUE(allBytes(s.DriveLetters, 8, 0xFF));
    EXPECT_TRUE(allBytes(s.LunOfLetter, 8, 0));
    EXPECT_TRUE(allBytes(s.DriveTypes, 8, 0));
    EXPECT_TRUE(allBytes(s.RdPage, 528, 0));
    EXPECT_TRUE(allBytes(s.InfoPage, 528, 0));
    EXPECT_TRUE(allBytes(s.InfoBuffer, 1056, 0));
    EXPECT_TRUE(allBytes(s.InfoBufferCopy, 1056, 0));
    // Looking at the raw bytes also covers members that dirty() leaves alone. This relies on the
    // record being packed, since padding bytes need not be zero.
    EXPECT_TRUE(allBytes(reinterpret_cast<const uint8_t*>(&s.FlashDetail), sizeof s.FlashDetail, 0));
    EXPECT_EQ(s.WorkResult, 0);
    EXPECT_EQ(s.IspResult, 0);
    EXPECT_EQ(s.ChipSizeMB, 0u);
    EXPECT_EQ(s.IcId, 0);
    EXPECT_EQ(s.SerialText, "");
    EXPECT_EQ(s.StartClock, 0);
    EXPECT_EQ(s.ErrCode, 0);
    EXPECT_EQ(s.TestItem, 0);
    EXPECT_EQ(s.FlashLevel, 0);
    EXPECT_EQ(s.FlashCapacity, 0u);
    EXPECT_EQ(s.UnitSize, 0);

    EXPECT_TRUE(allBytes(s.FirmwareInfo, 9, 0x44));
    EXPECT_EQ(s.ForceInfoByte299, 1u);
}

TEST(SlotTableReset, EmptiesEverySlot) {
    TSlotTable t;
    t.Count = 16;
    for (auto& s : t.Slots) dirty(s);
    t.Reset();
    EXPECT_EQ(t.Count, 0);
    for (const auto& s : t.Slots) {
        EXPECT_EQ(s.SlotIndex, 0xFF);
        EXPECT_TRUE(allBytes(s.DriveLetters, 8, 0xFF));
        // Resetting the table does not drop this request either; whoever wants it gone has to
        // clear the field in each slot.
        EXPECT_EQ(s.ForceInfoByte299, 1u);
    }
}

// A code such as 4052 is above 255 and would be cut short in a single byte.
TEST(SlotFields, ErrorAndStepAreSixteenBitAndTheFlashDetailIsPacked) {
    static_assert(sizeof(TSlotData::ErrCode) == 2);
    static_assert(sizeof(TSlotData::TestItem) == 2);
    static_assert(sizeof(TFlashDetail) == 26);
    TSlotData s;
    s.ErrCode = 4052;
    EXPECT_EQ(s.ErrCode, 4052);
}

}  // namespace
