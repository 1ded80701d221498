// Counting the bits in which a block read back differs from the pages expected.
#include <array>
#include <cstring>

#include "device/nand_test.h"

namespace {

// Zero bits of each byte value.
constexpr std::array<uint8_t, 256> kZeroBits = [] {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int ones = 0;
        for (int b = v; b; b >>= 1) ones += b & 1;
        // Stored as the complement: 0x01 has one bit set, so its entry is 7.
        table[v] = static_cast<uint8_t>(8 - ones);
    }
    return table;
}();

}  // namespace

uint32_t CNandTest::CountErrorBits(const uint8_t* a, const uint8_t* b, uint32_t n) {
    if (std::memcmp(a, b, n) == 0) return 0;
    uint32_t bits = 0;
    // The XOR leaves a one for each differing bit, and 8 minus its zero bits counts them: 0xF0
    // against 0xF1 gives 0x01, so 8 - 7 = 1.
    for (uint32_t i = 0; i < n; ++i) bits += 8u - kZeroBits[static_cast<uint8_t>(a[i] ^ b[i])];
    return bits;
}

int CNandTest::CountPageErrorBits(const uint8_t* read, const uint8_t* expected) {
    for (uint32_t n = 0; n < PagesPerBlock && n < kNandBufferPages; ++n) {
        const uint8_t* r = read + n * kNandRawPageLength;
        const uint8_t* e = expected + n * kNandRawPageLength;
        for (uint32_t k = 0; k < kNandFrames; ++k) {
            // A frame is its data part plus its own slice of the page, and the two counts are
            // added before the limit applies.
            const uint32_t bits = CountErrorBits(r + k * kNandFrameData, e + k * kNandFrameData, kNandFrameData) +
                                  CountErrorBits(r + kNandSliceInPage[k], e + kNandSliceInPage[k], kNandSliceLength[k]);
            // The limit itself is still allowed: with 6, six bits pass and seven fail. The signed
            // 64-bit compare keeps a negative limit negative, so that even a frame without errors
            // exceeds it.
            if (static_cast<int64_t>(bits) > ErrorBitLimit) {
                Note(" Erroe Page = %i ", static_cast<int>(n));
                Note(" Total ErrorBit = %i ", static_cast<int>(bits));
                return 1;
            }
        }
    }
    return 0;
}
