// The per-die checks of the preformat: whether every die has its word, and the HV mark.
#include <cstring>
#include <string>

#include "records/globals.h"
#include "device/vendor_queries.h"
#include "engine/preformat/preformat.h"
#include "engine/preformat/preformat_rd.h"

namespace {

// Judges a drive's dies for the preformat: one check looks only at the slot's RD page, the other
// reads the flash itself. CheckDieEntries leaves its answer in the global AltResultColours and
// returns 0 whatever it finds, while CheckFlashHV answers through its return value. Both take
// their counts from TPreformatRd.
constexpr uint16_t kMarkPage = 4;
constexpr uint8_t kMarkReadFlags = 0x80;
constexpr uint32_t kMarkReadLength = 1024;

// The characters of a mark, zero bytes left out.
std::string markOf(const uint8_t* bytes) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        if (bytes[i] != 0) text += static_cast<char>(bytes[i]);
    return text;
}

}  // namespace

int CheckDieEntries(const TSlotData* slot) {
    const TPreformatRd rd(*slot);
    uint32_t all = 1;
    for (uint32_t i = 0; i < rd.flashCount; ++i)
        if (rd.dieWord(i) == 0) all = 0;
    AltResultColours = all;
    return 0;
}

int CheckFlashHV(uint8_t, uint8_t, uint8_t, uint8_t letter, const TSlotData* slot, const std::string&, uint16_t*) {
    // Both marks are ten bytes long, as many as markOf looks at, so a single zero byte on the page
    // already rules out a match.
    static const std::string hv1 = std::string("S_Mark") + std::string(4, '\xFF');
    static const std::string hv2(10, '\xFF');
    const TPreformatRd rd(*slot);
    uint8_t page[kMarkReadLength];
    for (int chip = rd.chips() - 1; chip >= 0; --chip) {
        for (int block = static_cast<int>(rd.blocksPerChip()) - 1; block >= 0; --block) {
            std::memset(page, 0, sizeof page);
            if (NT_ReadPage(letter, static_cast<uint8_t>(chip), static_cast<uint16_t>(block), kMarkPage, kMarkReadFlags,
                            0, page) != 0)
                return 1;
            // The scan runs down from the last block of the last chip, and the first tagged page
            // settles the answer.
            if (page[512] != 'I' || page[513] != 'B') continue;
            const std::string mark = markOf(page + 10);
            return mark == hv1 || mark == hv2 ? 1 : 0;
        }
    }
    return 0;
}
