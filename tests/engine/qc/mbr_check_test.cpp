/*
 * Runs the sequencer's CheckMbr over a table of partition sectors and compares both its verdict
 * and the error code left in slot 0. Each row starts from the same valid sector and changes it in
 * its own way, so a failure points at one rule. No drive is involved, as the check gets its sector
 * in a buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "records/globals.h"
#include "engine/sequencer/on_start_a.h"

namespace {

struct Chs {
    uint8_t head, sector;
    uint16_t cylinder;
};

// The cylinder has ten bits: the low eight fill their own byte, the top two sit above the six
// sector bits. Cylinder 300 with sector 32 gives 0x60 and 0x2C. Byte 0 of the entry stays as it
// was.
void putEntry(uint8_t* mbr, int i, Chs start, Chs end, uint32_t lba, uint32_t count) {
    uint8_t* e = mbr + 446 + 16 * i;
    e[1] = start.head;
    e[2] = static_cast<uint8_t>((start.sector & 0x3F) | ((start.cylinder >> 2) & 0xC0));
    e[3] = static_cast<uint8_t>(start.cylinder);
    e[4] = 0x0E;
    e[5] = end.head;
    e[6] = static_cast<uint8_t>((end.sector & 0x3F) | ((end.cylinder >> 2) & 0xC0));
    e[7] = static_cast<uint8_t>(end.cylinder);
    std::memcpy(e + 8, &lba, 4);
    std::memcpy(e + 12, &count, 4);
}

// What the formatter writes: one FAT16 partition at sector 32 of a 64 MB disk.
void validMbr(uint8_t* mbr) {
    std::memset(mbr, 0, 512);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    // With 16 heads of 32 sectors a cylinder has 512 sectors: head 1, sector 1 is sector 32, and
    // the end in cylinder 255 is sector 131071 = 32 + 131040 - 1.
    putEntry(mbr, 0, {1, 1, 0}, {15, 32, 255}, 32, 131040);
}

struct Case {
    const char* what;
    std::function<void(uint8_t*)> change;
    bool valid;
    uint16_t errCode;
};

TEST(CheckMbr, Table) {
    const Case cases[] = {
        {"the formatter's MBR", [](uint8_t*) {}, true, 0},
        {"no signature", [](uint8_t* m) { m[511] = 0; }, false, 3110},
        {"a FAT12/16 boot sector", [](uint8_t* m) { std::memcpy(m + 54, "FAT16   ", 8); }, false, 3111},
        {"a FAT32 boot sector", [](uint8_t* m) { std::memcpy(m + 82, "FAT32   ", 8); }, false, 3111},
        {"no partition", [](uint8_t* m) { m[446 + 4] = 0; }, false, 3112},
        {"an end before its start", [](uint8_t* m) { putEntry(m, 0, {1, 1, 9}, {15, 32, 8}, 32, 100); }, false, 3113},
        {"an end sector of 0 far into the disk",
         [](uint8_t* m) { putEntry(m, 0, {0, 1, 0}, {0, 0, 0}, 0x7FFFFFFF, 100); }, false, 3113},
        {"an end sector of 0 and no heads", [](uint8_t* m) { putEntry(m, 0, {0, 0, 0}, {0, 0, 5}, 900, 100); },
         false, 3113},
        {"a start beyond cylinder 1023 that its CHS start does not give",
         [](uint8_t* m) { putEntry(m, 0, {0, 1, 0}, {15, 32, 1023}, 2000000, 100); }, false, 3114},
        {"a start at 2048 is not compared with its CHS start",
         [](uint8_t* m) { putEntry(m, 0, {7, 9, 3}, {15, 32, 200}, 2048, 100); }, true, 0},
        {"two partitions over the same cylinders",
         [](uint8_t* m) { putEntry(m, 1, {0, 1, 100}, {15, 32, 300}, 51200, 100); }, false, 3115},
        {"two partitions one behind the other",
         [](uint8_t* m) { putEntry(m, 1, {0, 1, 256}, {15, 32, 300}, 131072, 100); }, true, 0},
    };
    SlotTable.Reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COnStart_A sequencer(0, 1);
        // The rows share slot 0, so a code left by one row would fail the next valid one.
        SlotTable.Slots[0].ErrCode = 0;
        uint8_t mbr[512];
        validMbr(mbr);
        c.change(mbr);
        EXPECT_EQ(sequencer.CheckMbr('D', mbr), c.valid);
        EXPECT_EQ(SlotTable.Slots[0].ErrCode, c.errCode);
    }
}

}  // namespace
