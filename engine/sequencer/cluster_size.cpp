/*
 * Turns a cluster size setting, or a flash's parameter byte, into a power of two of sectors no
 * larger than 128, with a setting of 0 passed through as 0.
 */
#include "engine/sequencer/cluster_size.h"

#include <cctype>

int32_t ClusterSizeSetting(uint32_t number, const std::string& text) {
    if (number == 0) return 0;
    std::size_t i = 0;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ' ' || text[i] == '\t')) ++i;
    uint64_t sectors = number;
    // A k after the digits counts two sectors for each KB: 3 with the text "3k" gives 6, which
    // rounds up to 8.
    if (i < text.size() && (text[i] == 'k' || text[i] == 'K')) sectors *= 2;
    // The power of two stops at the largest cluster the formatter takes, so huge values
    // neither overflow nor loop.
    uint32_t size = 1;
    while (size < sectors && size < 128) size <<= 1;
    return static_cast<int32_t>(size);
}

int32_t DefaultClusterSize(const uint8_t* infoPage) {
    const uint8_t flashParameter = infoPage[396];
    int32_t base = 16;
    switch (flashParameter & 0x0F) {
        case 1: case 3: case 6: case 9: case 10: base = 32; break;
        case 4: case 7: case 11: case 12: base = 64; break;
        case 8: case 13: base = 128; break;
        default: break;
    }
    const int cell = flashParameter >> 4;
    // The high half of the byte divides the base: 0x51 starts at 32 and is halved to 16.
    const int32_t divisor = cell <= 3 ? 4 : (cell == 5 || cell == 6) ? 2 : 1;
    return base / divisor;
}
