// What the NAND flash test reads and builds: raw pages of 8568 bytes (8192 data bytes and 376
// spare bytes, cut into eight 1 KB frames with a spare slice each), block buffers of 192 raw
// pages, and the description of one block test.
#pragma once

#include <cstdint>
#include <memory>

#include "device/protocol.h"

inline constexpr uint32_t kNandRawPageLength = proto::nand::kRawPageLength;
inline constexpr uint32_t kNandPageData = 8192;
inline constexpr uint32_t kNandFrames = 8;
inline constexpr uint32_t kNandFrameData = 1024;
inline constexpr uint32_t kNandBufferPages = 192;
inline constexpr uint32_t kNandBufferLength = kNandBufferPages * kNandRawPageLength;  // 1,645,056
// A page as the fill-byte test keeps it: the 8192 data bytes and the last four spare bytes.
inline constexpr uint32_t kNandFillRecordLength = 8196;

// Page order: spare slice k starts at kNandSliceInPage[k]. Frame order: data frame k at
// kNandFrameInFrames[k], its spare slice at kNandSliceInFrames[k].
inline constexpr uint32_t kNandSliceLength[kNandFrames] = {50, 46, 46, 46, 46, 46, 46, 50};
inline constexpr uint32_t kNandSliceInPage[kNandFrames] = {8192, 8242, 8288, 8334, 8380, 8426, 8472, 8518};
inline constexpr uint32_t kNandFrameInFrames[kNandFrames] = {0, 1074, 2144, 3214, 4284, 5354, 6424, 7494};
inline constexpr uint32_t kNandSliceInFrames[kNandFrames] = {1024, 2098, 3168, 4238, 5308, 6378, 7448, 8518};

// The pages a block test expects to read back.
enum class NandExpected {
    kFixedD2First,   // AA, 55, then FF AA FF 55 in fours, FF, FF
    kFixedD2Second,  // 00, 00, then AA 00 55 00 in fours, AA, 55
    kFixedD3Third,   // 00, FF, 00, then FF FF 00 in threes, FF, FF, FF
    kCountingPairs,
    kWalkingZero,
    kCountingBytes,
    kFillFound,      // each page filled with the byte found at its start
    kAlternating,    // X (00 FF ...), Y (FF 00 ...), then Y X X Y in fours, Y, X
};

struct NandBlockTest {
    uint8_t op;          // pattern operation
    char family;         // '2' or '3': the key names "D2" or "D3"
    int key;             // digit of the limit's key
    uint8_t pageDivisor; // pages read: PagesPerBlock / pageDivisor ...
    uint8_t fixedPages;  // ... unless this is non-zero
    uint8_t readFlag;
    NandExpected expected;
};

struct NandBlockAddress {
    uint8_t ce = 0;
    uint8_t die = 0;
    uint8_t zone = 0;
    uint16_t block = 0;
};

// The read, expected and work buffers of one block test, zero-filled, released with the object.
struct NandBuffers {
    explicit NandBuffers(bool withWork);
    bool ready() const { return read && expected && (work || !withWork); }
    void clear();

    bool withWork;
    std::unique_ptr<uint8_t[]> read;
    std::unique_ptr<uint8_t[]> expected;
    std::unique_ptr<uint8_t[]> work;
};

// Copies a raw page in frame order into page order.
void NandFrameToPageOrder(const uint8_t* frames, uint8_t* page);
// Builds the expected pages 0 .. pagesRead - 1 of a block of pagesPerBlock pages (the work buffer
// holds the generated patterns in frame order).
void BuildNandExpectedPages(NandExpected kind, uint32_t pagesRead, uint32_t pagesPerBlock, NandBuffers& buffers);
