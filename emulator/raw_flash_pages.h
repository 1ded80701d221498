// Raw flash pages (512 data and 16 spare bytes) that tests place on chosen chips, blocks and
// pages, so that the firmware's marks can be found; every other page reads as zeros. Test hooks
// only: not kept in the state file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <tuple>

namespace emu {

inline constexpr uint32_t kRawFlashPageLength = 528;
using RawFlashPage = std::array<uint8_t, kRawFlashPageLength>;

struct RawFlashPages {
    std::map<std::tuple<uint8_t, uint16_t, uint16_t>, RawFlashPage> pages;  // chip, block, page

    RawFlashPage& at(uint8_t chip, uint16_t block, uint16_t page) { return pages[{chip, block, page}]; }
    const RawFlashPage* find(uint8_t chip, uint16_t block, uint16_t page) const {
        auto it = pages.find({chip, block, page});
        return it == pages.end() ? nullptr : &it->second;
    }
};

}  // namespace emu
