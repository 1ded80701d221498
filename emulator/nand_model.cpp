#include "emulator/nand_model.h"

#include <cstring>

namespace emu {
namespace {

using proto::nand::kRawPageLength;

constexpr uint32_t kFrames = 8;
constexpr uint32_t kFrameData = 1024;
constexpr uint32_t kPageData = 8192;

uint32_t sliceLength(uint32_t k) { return k == 0 || k == kFrames - 1 ? 50 : 46; }

// The controller writes a pattern frame by frame: data frame k with its spare slice behind it.
// The page reads back with the data first and the spare slices after it.
void frameToPageOrder(const uint8_t* frames, uint8_t* page) {
    uint32_t from = 0, slice = kPageData;
    for (uint32_t k = 0; k < kFrames; ++k) {
        std::memcpy(page + k * kFrameData, frames + from, kFrameData);
        std::memcpy(page + slice, frames + from + kFrameData, sliceLength(k));
        from += kFrameData + sliceLength(k);
        slice += sliceLength(k);
    }
}

void countingPairs(uint32_t n, uint8_t* frames) {
    for (uint32_t j = 0; j < kRawPageLength / 2; ++j) {
        frames[2 * j] = static_cast<uint8_t>(j + n);
        frames[2 * j + 1] = static_cast<uint8_t>(~(j + n));
    }
}

void walkingZero(uint32_t n, uint8_t* frames) {
    std::memset(frames, 0xFF, kRawPageLength);
    for (uint32_t i = n; i < kRawPageLength; i += 64) frames[i] = 0;
}

void countingBytes(uint32_t n, uint8_t* frames) {
    static const uint8_t starts[4] = {0xAA, 0x55, 0xCC, 0x33};
    for (uint32_t i = 0; i < kRawPageLength; ++i) frames[i] = static_cast<uint8_t>(starts[n] + i);
}

// Fill bytes of the fixed patterns; -1 for the generated ones.
int fixedFill(uint8_t op, uint32_t n, uint32_t pages) {
    switch (op) {
    case 0x21: {
        static const uint8_t group[4] = {0xFF, 0xAA, 0xFF, 0x55};
        if (n == 0) return 0xAA;
        if (n == 1) return 0x55;
        return n >= pages - 2 ? 0xFF : group[(n - 2) % 4];
    }
    case 0x22: {
        static const uint8_t group[4] = {0xAA, 0x00, 0x55, 0x00};
        if (n < 2) return 0x00;
        if (n == pages - 2) return 0xAA;
        if (n == pages - 1) return 0x55;
        return group[(n - 2) % 4];
    }
    case 0x33:
        if (n < 3) return n == 1 ? 0xFF : 0x00;
        return n >= pages - 3 ? 0xFF : (n - 3) % 3 == 2 ? 0x00 : 0xFF;
    case 0x32:
        return static_cast<uint8_t>(0x3C + 7 * n);  // a fill byte of its own per page
    default:
        return -1;
    }
}

}  // namespace

NandModel::NandModel() {
    // A 2-bit-cell part of maker 0x98 with one chip enable of one die: 1024 blocks of 128 pages.
    detail[0] = 'B';
    detail[2] = 'P';
    detail[64] = 4;
    detail[81] = 17;
    detail[82] = 0x80;
    detail[496] = 1;
    ids = {{0x00, 0x98, 0xD5, 0x94, 0x32, 0x76, 0x54, 0x00}};
    rewrittenId = {0x00, 0x98, 0xD7, 0x95, 0x32, 0x7A, 0x54, 0x0A};
}

// Pages of 00 FF repeated (X) or FF 00 repeated (Y): X, Y, then Y X X Y in fours, Y, X.
void alternating(uint32_t n, uint32_t pages, uint8_t* out) {
    static const bool yGroup[4] = {true, false, false, true};
    bool y = n >= 2 && n < pages - 2 ? yGroup[(n - 2) % 4] : n == 1 || n == pages - 2;
    for (uint32_t i = 0; i < kRawPageLength; ++i) out[i] = (i % 2 == 1) == y ? 0x00 : 0xFF;
}

void nandPatternPage(uint8_t op, uint32_t n, uint32_t pages, uint8_t* out) {
    if (op == 0x25) return alternating(n, pages, out);
    if (int fill = fixedFill(op, n, pages); fill >= 0) {
        std::memset(out, fill, kRawPageLength);
        return;
    }
    uint8_t frames[kRawPageLength];
    switch (op) {
    case 0x23:
    case 0x31: countingPairs(n, frames); break;
    case 0x24:
    case 0x35: walkingZero(n, frames); break;
    case 0x36:
        if (n >= 4) return (void)std::memset(out, 0xFF, kRawPageLength);
        countingBytes(n, frames);
        break;
    case 0x37:
        if (n < 60 || n >= 64) return (void)std::memset(out, 0xFF, kRawPageLength);
        countingBytes(n - 60, frames);
        break;
    default: return (void)std::memset(out, 0xFF, kRawPageLength);
    }
    frameToPageOrder(frames, out);
}

}  // namespace emu
