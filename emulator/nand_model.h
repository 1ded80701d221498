// The NAND flash behind the controller as the flash test sees it: the flash-detail block, test
// mode, the pattern each block was last written with, blocks whose erase fails, and bit errors
// that tests plant in the pages read back. Test hooks only: not kept in the state file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "device/protocol.h"

namespace emu {

// A flipped bit pattern in every page read back from a block written with op.
struct NandBitError {
    uint8_t op = 0;
    uint16_t page = 0;       // page of the block
    uint32_t offset = 0;     // byte of the raw page (data bytes, then the spare slices)
    uint8_t mask = 0x01;
};

using NandIdEntry = std::array<uint8_t, proto::nand::kIdEntryLength>;

struct NandModel {
    NandModel();

    std::array<uint8_t, proto::nand::kFlashDetailLength> detail{};
    bool testMode = false;
    bool readProtected = false;
    std::set<uint32_t> badBlocks;              // blockKey(ce, zone, block): erase fails
    std::map<uint32_t, uint8_t> writtenWith;   // blockKey -> pattern operation
    std::vector<NandBitError> bitErrors;
    std::vector<NandIdEntry> ids;              // one per chip enable and die, in turn
    NandIdEntry rewrittenId{};                 // what an entry reads after the capacity rewrite

    static uint32_t blockKey(uint8_t ce, uint8_t zone, uint16_t block) {
        return static_cast<uint32_t>(ce) << 24 | static_cast<uint32_t>(zone) << 16 | block;
    }
    uint8_t pagesPerBlock() const { return detail[82]; }
    uint8_t diesPerCe() const { return static_cast<uint8_t>(1u << detail[83]); }
};

// Raw page `page` (page order, kRawPageLength bytes) of a block written with op; an erased
// block (op 0) reads 0xFF.
void nandPatternPage(uint8_t op, uint32_t page, uint32_t pagesPerBlock, uint8_t* out);

}  // namespace emu
