// The late-bad-block step and the helpers that read bad-block marks from the flash pages.
#include "engine/production/late_bad_blocks.h"

#include "device/vendor_queries.h"
#include "engine/sequencer/on_start_a.h"
#include "platform/sys/debug.h"

namespace {

// Spare byte 5 of a page (page byte 517): 0xF0 on the last page of a block marked bad, 0xFF on
// an erased page.
constexpr uint32_t kMarkByte = 517;
constexpr uint8_t kBadMark = 0xF0;
constexpr uint8_t kErasedMark = 0xFF;
constexpr uint8_t kFlashTypeSplitChips = 6;
constexpr uint16_t kBlocksPerChipSplit = 1040;

// Flash-detail words are stored low byte first, the opposite of the list entries read by
// entryValue: bytes 00 01 give 256 here and 1 there.
uint16_t detailWord(const uint8_t* detail, uint32_t at) {
    return static_cast<uint16_t>(detail[at] | detail[at + 1] << 8);
}
uint16_t pagesPerBlockOf(const uint8_t* detail) { return detailWord(detail, 4); }
uint16_t blocksPerChipOf(const uint8_t* detail) { return detailWord(detail, 6); }

uint16_t entryValue(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

bool isEmpty(const uint8_t* at) { return at[0] == 0xFF && at[1] == 0xFF; }

// The mark byte of a block's last page; nothing when the page cannot be read.
bool readMark(uint8_t letter, uint8_t chip, uint16_t block, uint16_t pages, uint8_t* mark) {
    uint8_t page[kFlashPageLength] = {};
    // Pages count from 0, so the last one is pages - 1; a count of 0 would wrap to page 65535 and
    // is refused first. The caller's mark is written only after a good read.
    if (pages == 0 || NT_ReadPage(letter, chip, block, static_cast<uint16_t>(pages - 1), 0, 0, page) != 0)
        return false;
    *mark = page[kMarkByte];
    return true;
}

}  // namespace

int FindLateBadBlocks(uint8_t, uint8_t, int32_t, const uint8_t*, const uint8_t*, uint32_t*, uint32_t*) {
    return 0;
}

int CSequencerSlot::CheckLateBadBlocks() {
    plat::debugOut("** COnStart::IsBadBlockExist");
    Slot->TestItem = TEST_ITEM_LATE_BAD_BLOCK;
    if (CheckLateBadBlock != 1) return 0;
    // FindLateBadBlocks does not write these words, so without the clearing they would keep an
    // earlier value.
    LateBadBlockResult[0] = LateBadBlockResult[1] = 0;
    return IsBadBlockExist() != 0 ? FailWith(3188, 1) : 0;
}

int CSequencerSlot::IsBadBlockExist() {
    return FindLateBadBlocks(DriveLetter, Slot->InfoPage[173], LateBadBlockLimit, Slot->RdPage, Slot->InfoPage,
                             &LateBadBlockResult[0], &LateBadBlockResult[1]);
}

int IsBlockMarkedBad(uint8_t letter, uint16_t entry, const uint8_t* detail, const uint8_t* info) {
    uint32_t block = entry & 0x7FFF;
    uint32_t pages = pagesPerBlockOf(detail);
    const uint32_t perChip = blocksPerChipOf(detail);
    if (perChip == 0) return 0;
    uint32_t chip = block / perChip;
    if (detail[13] != 0xFF) {
        // Chips of 1040 blocks are numbered in two rounds, first 1024 blocks of each chip, then
        // the remaining 16 of each. Numbers 0-1023 are on chip 0 and 1024-2047 on chip 1;
        // 2048-2063 are blocks 1024-1039 of chip 0, and 2064-2079 the same blocks of chip 1.
        if (perChip != kBlocksPerChipSplit) {
            block -= chip * perChip;
        } else if (block > 2063) {
            chip = 1, block -= 1040;
        } else if (block > 2047) {
            chip = 0, block -= 1024;
        } else if (block > 1023) {
            chip = 1, block -= 1024;
        } else {
            chip = 0;
        }
    } else if ((info[396] & 0x0F) == kFlashTypeSplitChips) {
        // Each chip takes up twice its block count in this numbering, and the upper half holds no
        // blocks. With 1000 blocks per chip, 2300 is block 300 of chip 1, while 1300 falls into
        // the gap and returns 0. The mark is then read four pages earlier, on page 251 of 256.
        chip = block / (2 * perChip);
        block -= chip * 2 * perChip;
        if (block >= perChip) return 0;
        pages -= 4;
    }
    uint8_t mark = 0;
    const auto lastPages = static_cast<uint16_t>(pages);
    if (!readMark(letter, static_cast<uint8_t>(chip), static_cast<uint16_t>(block), lastPages, &mark)) return 0;
    return mark == kBadMark ? 1 : 0;
}

int CountMarkedBlocks(uint8_t letter, const uint8_t* list, uint32_t length, const uint8_t* detail,
                      const uint8_t* info) {
    int count = 0;
    for (uint32_t at = 0; at + 1 < length; at += 2) {
        const uint16_t value = entryValue(list + at);
        // 0xFFFF has bit 15 set too, so an empty entry needs its own test or it would be read as
        // block 32767.
        if (value == 0xFFFF || value == 0xC0F0 || !(value & 0x8000)) continue;
        count += IsBlockMarkedBad(letter, value, detail, info);
    }
    return count;
}

int RemoveBlockFromList(const uint8_t* entry, uint8_t* list, uint32_t length) {
    const uint16_t wanted = entryValue(entry) & 0x7FFF;
    for (uint32_t at = 0; at + 1 < length; at += 2) {
        uint8_t* e = list + at;
        // An empty entry would count as block 32767 in the order test below and end the search too
        // early.
        if (isEmpty(e) || (e[0] == 0xF0 && e[1] == 0xC0)) continue;
        if (e[0] == entry[0] && e[1] == entry[1]) {
            e[0] = e[1] = 0xFF;
            return 0;
        }
        // An entry of the same block with a different bit 15 is no match, but it does not end the
        // search either.
        if ((entryValue(e) & 0x7FFF) > wanted) break;
    }
    return -256;
}

uint16_t FindErasedBlock(uint8_t letter, uint8_t* chip, uint16_t start, const uint8_t* detail) {
    const uint16_t pages = pagesPerBlockOf(detail);
    // Each chip is searched from the same start block. The counters are signed so that they can
    // pass 0 and end the loops; chip stays unchanged when nothing is found.
    for (int c = *chip; c >= 0; --c) {
        for (int block = start; block >= 0; --block) {
            uint8_t mark = 0;
            if (readMark(letter, static_cast<uint8_t>(c), static_cast<uint16_t>(block), pages, &mark) &&
                mark == kErasedMark) {
                *chip = static_cast<uint8_t>(c);
                return static_cast<uint16_t>(block);
            }
        }
    }
    return 0;
}
