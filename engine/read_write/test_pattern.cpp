#include "engine/read_write/test_pattern.h"

#include <array>
#include <cstring>

namespace {

// Sixteen sectors of 512 bytes. Each sector begins with "IDBLOCK", a blank and its number
// (two hexadecimal digits) and goes on with a xorshift32 stream from a fixed seed, so every
// sector of the pattern differs from the others and from erased (00 or FF) flash, and a sector
// that lands in the wrong place is caught by the compare.
constexpr std::size_t kSectorBytes = 512;
constexpr uint32_t kSeed = 0x1D8C0186;

std::array<uint8_t, kTestPatternSize> makePattern() {
    std::array<uint8_t, kTestPatternSize> pattern{};
    uint32_t state = kSeed;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pattern[i] = static_cast<uint8_t>(state >> 24);
    }
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t sector = 0; sector < kTestPatternSize / kSectorBytes; ++sector) {
        uint8_t* head = pattern.data() + sector * kSectorBytes;
        std::memcpy(head, "IDBLOCK ", 8);
        head[8] = static_cast<uint8_t>(kDigits[sector >> 4]);
        head[9] = static_cast<uint8_t>(kDigits[sector & 0xF]);
    }
    return pattern;
}

const std::array<uint8_t, kTestPatternSize> kPattern = makePattern();

}  // namespace

std::span<const uint8_t> FindPatternResource(const char* type, unsigned id) {
    if (type == nullptr || std::strcmp(type, kTestPatternType) != 0 || id != kTestPatternId) return {};
    return kPattern;
}
