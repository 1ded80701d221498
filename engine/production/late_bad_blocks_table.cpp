// Where the firmware's block table ends: found from the table's own pages on the last chip.
#include <cstdint>

#include "device/vendor_queries.h"
#include "engine/sequencer/on_start_a.h"

namespace {

constexpr int kNoTable = -512;      // a read failed, or no table can be found
constexpr int kTableTooLong = -1024;
constexpr uint8_t kScanFlags = 0x80;
constexpr int kPagesScannedPerBlock = 6;

// Page numbers inside a block: candidate table pages are first, first + step and so on, up to and
// including last.
struct TablePages {
    uint16_t step = 0;   // 0: the flash has no block table
    uint16_t first = 0;
    uint16_t last = 0;
};

// Per flash type, one triple per cell-type index.
constexpr TablePages kNone{};
// The row is the low half of INFO byte 396 and the column comes from cellIndex on its high half. A
// kNone entry has step 0, which CountBadBlocks refuses before it reads a page.
constexpr TablePages kTablePages[14][4] = {
    /* 0 */ {{4, 0, 511}, {4, 0, 255}, {8, 0, 1023}, {8, 0, 511}},
    /* 1 */ {{8, 4, 1023}, {8, 4, 511}, {16, 8, 2047}, {16, 8, 1023}},
    /* 2 */ {kNone, kNone, kNone, kNone},
    /* 3 */ {{8, 1, 1023}, {8, 1, 511}, {16, 1, 2047}, {16, 1, 1023}},
    /* 4 */ {{16, 9, 2047}, {16, 9, 1023}, {32, 17, 4095}, {32, 17, 2047}},
    /* 5 */ {kNone, kNone, kNone, kNone},
    /* 6 */ {{8, 4, 1023}, {8, 4, 511}, {16, 8, 2047}, {16, 8, 1023}},
    /* 7 */ {{16, 9, 2047}, {16, 9, 1023}, {32, 17, 4095}, {32, 17, 2047}},
    /* 8 */ {{32, 25, 4095}, {32, 25, 2047}, kNone, {64, 49, 4095}},
    /* 9 */ {{8, 4, 1023}, {8, 4, 511}, {16, 8, 2047}, {16, 8, 1023}},
    /* 10 */ {{16, 9, 2047}, {16, 9, 1023}, {32, 17, 4095}, {32, 17, 2047}},
    /* 11 */ {{16, 12, 2047}, {16, 12, 1023}, {32, 24, 4095}, {32, 24, 2047}},
    /* 12 */ {{16, 12, 2047}, {16, 12, 1023}, {32, 24, 4095}, {32, 24, 2047}},
    /* 13 */ {{32, 25, 4095}, {32, 25, 2047}, kNone, {64, 49, 4095}},
};

// Unlisted cell types share column 0. For type 4 and those above 6 this has no effect, because
// endPageDistance gives 0 and CountBadBlocks stops there.
int cellIndex(uint8_t cellType) {
    switch (cellType) {
    case 2: return 1;
    case 5: return 2;
    case 6: return 3;
    default: return 0;
    }
}

// Pages between the newest table page and the page that holds the table's end; 0 when the
// cell type has none.
uint16_t endPageDistance(uint8_t flashType, uint8_t cellType) {
    // Cell types 0-3 give 3, types 5 and 6 give 7, the rest 0. The flash types listed below double
    // it, so flash type 4 with cell type 5 gives 14, and 0 stays 0.
    uint16_t distance = cellType < 4 ? 3 : cellType == 5 || cellType == 6 ? 7 : 0;
    switch (flashType) {
    case 3: case 4: case 5: case 7: case 8: case 10: case 13: return static_cast<uint16_t>(distance * 2);
    default: return distance;
    }
}

enum class Marker { kNone, kTable, kCs };

// The marker of a page: "BT" on a page of the block table, "CS" on one of the CS block.
int readMarker(uint8_t letter, uint8_t chip, uint16_t block, uint16_t page, uint8_t* buffer, Marker* marker) {
    // On a failed read marker is left untouched, and the caller passes the code straight on as its
    // own result.
    if (NT_ReadPage(letter, chip, block, page, kScanFlags, 0, buffer) != 0) return kNoTable;
    *marker = buffer[512] == 'B' && buffer[513] == 'T'   ? Marker::kTable
              : buffer[512] == 'C' && buffer[513] == 'S' ? Marker::kCs
                                                         : Marker::kNone;
    return 0;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// Returns no count: 0 when the table's end lies below the CS block, else one of the two negative
// codes. It finds both blocks on the last chip, then the newest table page, then the end value
// stored a fixed distance behind that page.
int COnStart_A::CountBadBlocks() {
    const uint8_t* rd = Slot->RdPage;
    const uint8_t chips = rd[1];
    const uint32_t perChip = le16(rd + 6);
    const uint8_t flashType = Slot->InfoPage[396] & 0x0F;
    const uint8_t cellType = Slot->InfoPage[396] >> 4;
    if (chips == 0 || perChip == 0 || flashType >= 14) return kNoTable;
    const TablePages geometry = kTablePages[flashType][cellIndex(cellType)];
    const uint16_t distance = endPageDistance(flashType, cellType);
    const uint8_t perUnit = Slot->FlashDetail.AdjustedChipEnables;
    // perUnit and rd[35] / perUnit are both divisors, here and in the computation of top, so zero
    // must be refused first.
    if (geometry.step == 0 || distance == 0 || perUnit == 0 || rd[35] / perUnit == 0) return kNoTable;

    const uint8_t chip = static_cast<uint8_t>(chips - 1);
    // The scan starts at the last block of the total divided by rd[35] / perUnit, reduced to a
    // number within one chip. One chip of 1000 blocks with a quotient of 2 gives 499; with a
    // quotient of 1 it gives 999.
    const uint32_t top = ((chips * perChip) / (rd[35] / perUnit) - 1) % perChip;
    uint8_t page[kFlashPageLength];
    int tableBlock = -1, tablePage = -1;
    uint32_t csBlock = 0;
    bool csFound = false;
    for (int block = static_cast<int>(top); block >= 0 && (tableBlock < 0 || !csFound); --block) {
        for (int k = 0; k < kPagesScannedPerBlock; ++k) {
            // With first 4 and step 8 the pages tried are 4, 12, 20, 28, 36 and 44.
            const uint16_t p = static_cast<uint16_t>(geometry.first + k * geometry.step);
            Marker marker = Marker::kNone;
            if (int r = readMarker(DriveLetter, chip, static_cast<uint16_t>(block), p, page, &marker)) return r;
            // The scan runs downwards, so the highest table block wins. A later one only reaches
            // the last break, which skips its other pages because its kind is already known.
            if (marker == Marker::kTable && tableBlock < 0) {
                tableBlock = block, tablePage = p;
                break;
            }
            if (marker == Marker::kCs && !csFound) {
                // Counted over all chips, unlike tableBlock, because the end value is compared
                // with it below: block 900 on the last of four 1000-block chips is 3900.
                csFound = true, csBlock = (chips - 1u) * perChip + block;
                break;
            }
            if (marker != Marker::kNone) break;
        }
    }
    if (tableBlock < 0 || !csFound) return kNoTable;

    uint16_t newest = static_cast<uint16_t>(tablePage);
    // Table pages are taken to follow each other without gaps, so the first page without the
    // marker ends the walk. If 4, 12 and 20 carry it and 28 does not, 20 is the newest, and a
    // distance of 3 puts the end on page 23.
    for (uint32_t next = newest + geometry.step; next <= geometry.last; next += geometry.step) {
        Marker marker = Marker::kNone;
        const auto p = static_cast<uint16_t>(next);
        if (int r = readMarker(DriveLetter, chip, static_cast<uint16_t>(tableBlock), p, page, &marker)) return r;
        if (marker != Marker::kTable) break;
        newest = static_cast<uint16_t>(next);
    }
    if (NT_ReadPage(DriveLetter, chip, static_cast<uint16_t>(tableBlock), static_cast<uint16_t>(newest + distance),
                    kScanFlags, 0, page) != 0)
        return kNoTable;
    // The last block of one chip stands in when the first stored word is zero. Otherwise the last
    // non-zero one of eight high-byte-first words counts: 0x0100, 0x0200 and six zeros give 512.
    uint32_t end = perChip - 1;
    if (page[496] != 0 || page[497] != 0) {
        for (int i = 0; i < 8; ++i) {
            const uint16_t value = static_cast<uint16_t>(page[496 + 2 * i] << 8 | page[497 + 2 * i]);
            if (value != 0) end = value;
        }
    }
    // An end equal to the CS block already counts as too long.
    return end >= csBlock ? kTableTooLong : 0;
}
