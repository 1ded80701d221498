/*
 * Checks how bad-block entries are removed from a list, mapped to a chip and block, and confirmed
 * by a mark in the flash, and how the drive's own block table is located. The tests plant raw
 * pages in the emulated drive and then call the free functions with hand-built geometry bytes, or
 * run a sequencer method that takes its geometry from the slot. Planted pages stay in the drive
 * until they are cleared or the fixture is rebuilt, so tests with several cases must do one of the
 * two between them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/protocol.h"
#include "engine/production/late_bad_blocks.h"
#include "engine/sequencer/on_start_a.h"
#include "tests/engine/preformat/slot_on_drive.h"

namespace {

using slottest::statusOn;

// Byte 5 of the spare bytes, which begin at 512 behind the page's data.
constexpr uint32_t kMarkByte = 517;

class LateBadBlocks : public slottest::SlotOnDrive {
protected:
    // Places a page whose spare bytes carry a marker and mark byte.
    void placePage(uint8_t chip, uint16_t block, uint16_t page, const char* marker, uint8_t mark = 0,
                   std::vector<uint16_t> tail = {}) {
        drive().adjust([&](emu::DriveState& s) {
            emu::RawFlashPage& p = s.rawPages.at(chip, block, page);
            // A null marker leaves the two marker bytes as they are, for pages that need a mark or
            // a tail alone.
            if (marker) std::memcpy(p.data() + 512, marker, 2);
            p[kMarkByte] = mark;
            for (size_t i = 0; i < tail.size(); ++i) {
                // The tail words are stored high byte first from byte 496. Eight of them end at
                // byte 511; a ninth would overwrite the marker.
                p[496 + 2 * i] = static_cast<uint8_t>(tail[i] >> 8);
                p[497 + 2 * i] = static_cast<uint8_t>(tail[i]);
            }
        });
    }
    // Flash-detail bytes with pages per block (bytes 4-5), blocks per chip (6-7) and byte 13.
    static std::vector<uint8_t> detail(uint16_t pages, uint16_t perChip, uint8_t byte13) {
        std::vector<uint8_t> d(26, 0);
        // Low byte first, unlike the list entries: 1040 is stored as 10 04.
        d[4] = static_cast<uint8_t>(pages), d[5] = static_cast<uint8_t>(pages >> 8);
        d[6] = static_cast<uint8_t>(perChip), d[7] = static_cast<uint8_t>(perChip >> 8);
        d[13] = byte13;
        return d;
    }
    uint8_t info_[528] = {};
};

TEST_F(LateBadBlocks, TheStepFindsNothingAndDoesNotWriteItsResultWords) {
    writeParameters("[Misc]\nCheck Late Bad Block=1\nLater Bad Block Limit=3\n");
    COnStart_A sequencer(0, 0);
    sequencer.LoadTestSettings();
    ASSERT_EQ(sequencer.CheckLateBadBlock, 1);
    sequencer.DriveLetter = letter();
    // Values other than zero, so that even a write of 0 to the result words would be seen.
    sequencer.LateBadBlockResult[0] = 7;
    sequencer.LateBadBlockResult[1] = 9;
    drive().clearLog();
    EXPECT_EQ(sequencer.IsBadBlockExist(), 0);
    EXPECT_EQ(sequencer.LateBadBlockResult[0], 7u);
    EXPECT_EQ(sequencer.LateBadBlockResult[1], 9u);
    EXPECT_TRUE(drive().log().empty());
    EXPECT_EQ(slot().ErrCode, 0);
}

TEST_F(LateBadBlocks, RemovingAnEntryStopsAtTheFirstHigherBlock) {
    struct Case {
        std::vector<uint8_t> entry;
        int result;
        std::vector<uint8_t> after;
    } cases[] = {
        {{0x00, 0x07}, -256, {0x00, 0x05, 0x00, 0x09, 0xFF, 0xFF}},
        {{0x00, 0x09}, 0, {0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{0x80, 0x05}, -256, {0x00, 0x05, 0x00, 0x09, 0xFF, 0xFF}},  // same block, not the same entry
        {{0x00, 0x0A}, -256, {0x00, 0x05, 0x00, 0x09, 0xFF, 0xFF}},  // beyond the end
    };
    for (const auto& c : cases) {
        // Built anew for each case because the function edits the list in place.
        std::vector<uint8_t> list = {0x00, 0x05, 0x00, 0x09, 0xFF, 0xFF};
        EXPECT_EQ(RemoveBlockFromList(c.entry.data(), list.data(), 6), c.result);
        EXPECT_EQ(list, c.after);
    }
}

TEST_F(LateBadBlocks, AnEntryIsLookedUpOnItsChipAndBlock) {
    struct Case {
        const char* what;
        uint16_t perChip;
        uint8_t byte13;
        uint8_t flashType;
        uint16_t entry;
        uint8_t chip;
        uint16_t block;
        uint16_t lastPage;
    } cases[] = {
        {"1040 blocks per chip: the second chip's low half", 1040, 0, 1, 0x8000 | 1030, 1, 6, 63},
        {"1040 blocks per chip: the first chip's high half", 1040, 0, 1, 2050, 0, 1026, 63},
        {"1040 blocks per chip: the second chip's high half", 1040, 0, 1, 2070, 1, 1030, 63},
        {"whole chips", 1024, 0, 1, 2050, 2, 2, 63},
        {"byte 13 0xFF: the block counts on its chip", 1024, 0xFF, 1, 1030, 1, 1030, 63},
        {"flash type 6: chips in pairs, four pages fewer", 1024, 0xFF, 6, 2100, 1, 52, 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = detail(64, c.perChip, c.byte13);
        info_[396] = c.flashType;
        // Asked before and after the mark is placed, so the change from 0 to 1 proves that exactly
        // this chip, block and page is read.
        EXPECT_EQ(IsBlockMarkedBad(letter(), c.entry, d.data(), info_), 0);
        placePage(c.chip, c.block, c.lastPage, nullptr, 0xF0);
        EXPECT_EQ(IsBlockMarkedBad(letter(), c.entry, d.data(), info_), 1);
        // A mark left here could answer for the next case.
        drive().adjust([](emu::DriveState& s) { s.rawPages.pages.clear(); });
    }
}

TEST_F(LateBadBlocks, AFlashTypeSixBlockBeyondItsChipIsNotMarkedAndNotRead) {
    auto d = detail(64, 1024, 0xFF);
    info_[396] = 6;
    drive().clearLog();
    // Number 1500 lies within the first 2048, so it stays on chip 0, but that chip ends at block
    // 1023. The answer is 0 without a page read.
    EXPECT_EQ(IsBlockMarkedBad(letter(), 1500, d.data(), info_), 0);
    EXPECT_TRUE(sent(proto::kOpVendor, proto::kSubReadPage).empty());
}

TEST_F(LateBadBlocks, OnlyMarkedEntriesOfTheListAreCounted) {
    auto d = detail(64, 1024, 0);
    placePage(0, 3, 63, nullptr, 0xF0);
    placePage(0, 7, 63, nullptr, 0xF0);
    placePage(0, 9, 63, nullptr, 0xF0);
    // 80 03 and 80 07 are marked entries of marked blocks; 00 09 is not a marked entry.
    std::vector<uint8_t> list = {0x80, 0x03, 0x00, 0x09, 0xC0, 0xF0, 0x80, 0x07, 0x80, 0x08, 0xFF, 0xFF};
    // The result 2 needs the scan to go on past 00 09 and C0 F0 to reach 80 07. Entry 80 08 has
    // the top bit, but no mark was placed for its block.
    EXPECT_EQ(CountMarkedBlocks(letter(), list.data(), static_cast<uint32_t>(list.size()), d.data(), info_), 2);
}

TEST_F(LateBadBlocks, TheErasedBlockSearchWalksDownChipsAndBlocks) {
    auto d = detail(64, 1024, 0);
    placePage(0, 4, 63, nullptr, 0xFF);
    // The chip is both input and output: the search starts on chip 1 at block 10 and stores the
    // chip on which it stopped.
    uint8_t chip = 1;
    EXPECT_EQ(FindErasedBlock(letter(), &chip, 10, d.data()), 4);
    EXPECT_EQ(chip, 0);
    placePage(1, 6, 63, nullptr, 0xFF);
    // Set again because the first search left 0 here. The block on chip 1 now wins, as the search
    // meets it before it goes down to chip 0.
    chip = 1;
    EXPECT_EQ(FindErasedBlock(letter(), &chip, 10, d.data()), 6);
    EXPECT_EQ(chip, 1);
}

// A block table on the last chip of a one-chip flash of type 1, cell type 3: pages 4, 12, 20, ...
// of a block carry the markers; the table's end stands three pages behind its newest page.
class BlockTable : public LateBadBlocks {
protected:
    void SetUp() override {
        LateBadBlocks::SetUp();
        TSlotData& rec = slot();
        rec.RdPage[1] = 1;
        rec.RdPage[6] = 0x00, rec.RdPage[7] = 0x04;  // 1024 blocks per chip
        rec.RdPage[35] = 1;
        // The low digit is the flash type and the high digit the cell type. The cases without a
        // table change one digit at a time, to 0x32 and 0x41.
        rec.InfoPage[396] = 0x31;
        rec.FlashDetail.AdjustedChipEnables = 1;
    }
    int count() {
        COnStart_A sequencer(0, 0);
        sequencer.DriveLetter = letter();
        return sequencer.CountBadBlocks();
    }
    void placeTable(std::vector<uint16_t> tail) {
        placePage(0, 1020, 4, "CS");
        // Markers stand eight pages apart. Page 28 is the newest here, so the end words belong in
        // page 28 + 3 = 31.
        for (uint16_t p : {12, 20, 28}) placePage(0, 1010, p, "BT");
        placePage(0, 1010, 31, nullptr, 0, tail);
    }
};

TEST_F(BlockTable, TheTableEndsBeforeTheCsBlock) {
    // The end words 0x0100 and 0x0200 are blocks 256 and 512, both below the CS block 1020.
    placeTable({0x0100, 0x0200, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(count(), 0);
}

TEST_F(BlockTable, ATableThatReachesTheCsBlockIsRefused) {
    // 0x03FC is 1020, the CS block itself, so merely touching it is enough for a refusal.
    placeTable({0x0100, 0x03FC, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(count(), -1024);
}

TEST_F(BlockTable, ATableWhoseFirstEndWordIsZeroRunsToTheChipsEnd) {
    // The end is then taken as the chip's 1024 blocks, which lies beyond CS block 1020. The 0x0010
    // in the second word does not change that.
    placeTable({0, 0x0010, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(count(), -1024);
}

TEST_F(BlockTable, NoTableToFind) {
    struct Case {
        const char* what;
        uint8_t flashParameter;
        bool placeCs;
        bool failRead;
    } cases[] = {
        {"no BT block on the chip", 0x31, true, false},
        {"a flash type without table geometry", 0x32, true, false},
        {"a cell type without an end distance", 0x41, true, false},
        {"a page read fails", 0x31, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilding the fixture drops the pages and faults of the case before. The last SetUp is
        // matched by the framework's own TearDown.
        TearDown();
        SetUp();
        // Has to follow SetUp, which writes 0x31 to this byte.
        slot().InfoPage[396] = c.flashParameter;
        if (c.placeCs) placePage(0, 1020, 4, "CS");
        if (c.failRead) strike(statusOn(proto::kOpVendor, proto::kSubReadPage));
        EXPECT_EQ(count(), -512);
    }
}

}  // namespace
