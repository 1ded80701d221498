// The pages that the controller's test patterns leave in a block, as the host expects them.
#include <cstring>
#include <new>

#include "device/nand_test_layout.h"

namespace {

// The tail is counted from the block size in pages, not from the number of pages read, so a test
// that reads only part of a block never meets the closing pages. With kFixedD2First and 128 pages,
// pages 2 to 5 give FF AA FF 55 and pages 126 and 127 give FF.
uint8_t fixedFill(NandExpected kind, uint32_t n, uint32_t pages) {
    switch (kind) {
    case NandExpected::kFixedD2First: {
        static const uint8_t group[4] = {0xFF, 0xAA, 0xFF, 0x55};
        if (n < 2) return n == 0 ? 0xAA : 0x55;
        return n >= pages - 2 ? 0xFF : group[(n - 2) % 4];
    }
    case NandExpected::kFixedD2Second: {
        static const uint8_t group[4] = {0xAA, 0x00, 0x55, 0x00};
        if (n < 2) return 0x00;
        if (n >= pages - 2) return n == pages - 2 ? 0xAA : 0x55;
        return group[(n - 2) % 4];
    }
    // Serves kFixedD3Third. The tail test must come before the group: in a block of 192 pages,
    // page 191 would be group[2], 00, but has to be FF.
    default: {
        static const uint8_t group[3] = {0xFF, 0xFF, 0x00};
        if (n < 3) return n == 1 ? 0xFF : 0x00;
        return n >= pages - 3 ? 0xFF : group[(n - 3) % 3];
    }
    }
}

// The counter runs on through data and spare bytes in frame order. Page 3 begins 03 FC 04 FB.
void countingPairs(uint32_t n, uint8_t* frames) {
    for (uint32_t j = 0; j < kNandRawPageLength / 2; ++j) {
        frames[2 * j] = static_cast<uint8_t>((j + n) % 256);
        frames[2 * j + 1] = static_cast<uint8_t>(~frames[2 * j]);
    }
}

// The start offset is not reduced modulo 64: page 5 has zeros at 5, 69, 133 and so on, while page
// 70 has its first zero at 70 and none at 6.
void walkingZero(uint32_t n, uint8_t* frames) {
    std::memset(frames, 0xFF, kNandRawPageLength);
    for (uint32_t i = n; i < kNandRawPageLength; i += 64) frames[i] = 0x00;
}

// Page 1 runs 55, 56, 57 and on, wrapping after FF; the four start values repeat every four pages.
void countingBytes(uint32_t n, uint8_t* frames) {
    static const uint8_t first[4] = {0xAA, 0x55, 0xCC, 0x33};
    for (uint32_t i = 0; i < kNandRawPageLength; ++i) frames[i] = static_cast<uint8_t>((first[n % 4] + i) % 256);
}

// Pages of bytes 00 FF repeated (X) or FF 00 repeated (Y).
void alternating(uint32_t n, uint32_t pages, uint8_t* page) {
    static const bool yGroup[4] = {true, false, false, true};
    // Outside the groups of four only page 1 and the last page but one are Y, so page 0 and the
    // last page are X.
    const bool y = n >= 2 && n < pages - 2 ? yGroup[(n - 2) % 4] : n == 1 || n == pages - 2;
    for (uint32_t i = 0; i < kNandRawPageLength; ++i) page[i] = (i % 2 == 0) == y ? 0xFF : 0x00;
}

// The fill byte of a page: the first of four equal bytes among its first thirteen.
void fillFound(uint32_t n, NandBuffers& buffers) {
    const uint8_t* record = buffers.read.get() + n * kNandFillRecordLength;
    // Ten starts, each looking three bytes ahead, reach index 12. A stray first byte is passed
    // over: 00 FF FF FF FF gives FF at i = 1. Without a run, the expected record keeps what it
    // held.
    for (uint32_t i = 0; i < 10; ++i) {
        if (record[i] == record[i + 1] && record[i] == record[i + 2] && record[i] == record[i + 3]) {
            std::memset(buffers.expected.get() + n * kNandFillRecordLength, record[i], kNandFillRecordLength);
            return;
        }
    }
}

}  // namespace

// A failed allocation leaves a null pointer instead of throwing, so ready() has to be asked before
// the buffers are used.
NandBuffers::NandBuffers(bool work_)
    : withWork(work_),
      read(new (std::nothrow) uint8_t[kNandBufferLength]()),
      expected(new (std::nothrow) uint8_t[kNandBufferLength]()),
      work(work_ ? new (std::nothrow) uint8_t[kNandBufferLength]() : nullptr) {}

void NandBuffers::clear() {
    for (uint8_t* b : {read.get(), expected.get(), work.get()})
        if (b) std::memset(b, 0, kNandBufferLength);
}

// For k = 1, the data moves from 1074 to 1024 and its 46 spare bytes from 2098 to 8242. The two
// pages must not overlap.
void NandFrameToPageOrder(const uint8_t* frames, uint8_t* page) {
    for (uint32_t k = 0; k < kNandFrames; ++k) {
        std::memcpy(page + k * kNandFrameData, frames + kNandFrameInFrames[k], kNandFrameData);
        std::memcpy(page + kNandSliceInPage[k], frames + kNandSliceInFrames[k], kNandSliceLength[k]);
    }
}

// pagesRead may be at most 192, the pages a buffer holds. The counting and walking kinds need
// buffers made with withWork; kFillFound needs the read buffer filled first.
void BuildNandExpectedPages(NandExpected kind, uint32_t pagesRead, uint32_t pagesPerBlock, NandBuffers& buffers) {
    for (uint32_t n = 0; n < pagesRead; ++n) {
        uint8_t* expected = buffers.expected.get() + n * kNandRawPageLength;
        uint8_t* frames = buffers.work ? buffers.work.get() + n * kNandRawPageLength : nullptr;
        switch (kind) {
        case NandExpected::kFixedD2First:
        case NandExpected::kFixedD2Second:
        case NandExpected::kFixedD3Third:
            std::memset(expected, fixedFill(kind, n, pagesPerBlock), kNandRawPageLength);
            // Here continue goes on to the next page and skips the reordering below; only the
            // kinds that end in break were generated in frame order.
            continue;
        case NandExpected::kFillFound: fillFound(n, buffers); continue;
        case NandExpected::kAlternating: alternating(n, pagesPerBlock, expected); continue;
        case NandExpected::kCountingPairs: countingPairs(n, frames); break;
        case NandExpected::kWalkingZero: walkingZero(n, frames); break;
        case NandExpected::kCountingBytes: countingBytes(n, frames); break;
        }
        NandFrameToPageOrder(frames, expected);
    }
}
