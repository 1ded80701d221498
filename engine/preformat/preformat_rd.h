// The fields of a slot's "RD" page that the preformat reads (16-bit values little-endian, the
// per-die words big-endian), and the flash count, bounded by the per-die tables.
#pragma once

#include <algorithm>
#include <cstdint>

#include "records/slot_data.h"
#include "device/flash_detail.h"

struct TPreformatRd {
    explicit TPreformatRd(const TSlotData& slot)
        : rd(slot.RdPage), flashCount(std::min(slot.FlashDetail.ChipEnables, kMaxChipEnables)) {}

    uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(rd[at] | rd[at + 1] << 8); }
    uint8_t chips() const { return rd[1]; }
    uint32_t unitSectors() const { return u16(4); }    // U4
    uint32_t blocksPerChip() const { return u16(6); }  // U6
    bool diePath() const { return rd[13] == 0xAD || rd[13] == 0xDD; }
    uint32_t plainBlocks() const { return u16(21); }   // W21
    uint32_t interleave() const { return rd[35]; }     // B35
    uint32_t dieBlocks(uint32_t k) const { return k == 0 ? u16(25) : k == 1 ? u16(29) : u16(36 + 4 * k); }
    uint32_t dieExtra(uint32_t k) const { return k == 0 ? u16(31) : k == 1 ? u16(33) : u16(50 + 2 * k); }
    uint32_t dieWord(uint32_t i) const { return static_cast<uint32_t>(rd[60 + 2 * i] << 8 | rd[61 + 2 * i]); }  // Z[i]
    // Blocks of all dies: dies 0 and 1, then dies 2.. up to the first empty one.
    uint32_t dieTotal() const {
        uint32_t total = dieBlocks(0) + (flashCount >= 2 ? dieBlocks(1) : 0);
        for (uint32_t k = 2; k < flashCount && dieBlocks(k) != 0; ++k) total += dieBlocks(k);
        return total;
    }

    const uint8_t* rd;
    uint32_t flashCount;  // N
};
