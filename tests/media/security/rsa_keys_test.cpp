// The byte-string helpers, the raw transform and the key making.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/rsa_keys.h"
#include "media/secure_session.h"
#include "platform/sys/debug.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(LowerTopByte, MakesTheValueSmallerThanTheModulusFromTheTopDown) {
    // Numbers are little-endian, so index 2 is the top byte. In the first case the modulus has
    // 0x00 there, the value's 0xFF becomes 0x00 and the walk goes on down; at 0x9C the value gets
    // 0x9B, one less, and 0x11 below stays as it was. A modulus with no byte to go below ends in
    // an all-zero value and result 1.
    const struct {
        Bytes modulus, value, expected;
        int result;
    } cases[] = {
        {{0x55, 0x9C, 0x00}, {0x11, 0xFF, 0xFF}, {0x11, 0x9B, 0x00}, 0},
        {{0x00, 0x00, 0x01}, {0x22, 0x33, 0xFF}, {0x22, 0x33, 0x00}, 0},
        {{0x00, 0x00, 0x00}, {0x22, 0x33, 0x44}, {0x00, 0x00, 0x00}, 1},
    };
    for (const auto& c : cases) {
        Bytes value = c.value;
        EXPECT_EQ(LowerTopByte(c.modulus.data(), value.data(), 3), c.result);
        EXPECT_EQ(value, c.expected);
    }
    uint8_t untouched = 7;
    // Length 0 gives 0, not the 1 of a zero modulus, and touches neither operand.
    EXPECT_EQ(LowerTopByte(&untouched, &untouched, 0), 0);
    EXPECT_EQ(untouched, 7);
}

TEST(CompareBigNumbers, ComparesFromTheMostSignificantByte) {
    // The result is 0 for equal, 1 when the first is larger and 2 when the second is. {0x01, 0x02}
    // is 0x0201 = 513 and {0x02, 0x01} is 258, hence 1; comparing from index 0 would give 2. The
    // last case ties at the top and is decided by the lower byte.
    const struct {
        Bytes a, b;
        uint8_t length;
        int result;
    } cases[] = {
        {{0x01, 0x02}, {0x02, 0x01}, 2, 1},
        {{0x02, 0x01}, {0x01, 0x02}, 2, 2},
        {{0x01, 0x02}, {0x01, 0x02}, 2, 0},
        {{0x01, 0x02}, {0x02, 0x01}, 0, 0},
        {{0x09, 0x02}, {0x01, 0x02}, 2, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareBigNumbers(c.a.data(), c.b.data(), c.length), c.result);
}

TEST(ReverseBytes, ReversesInPlaceOrIntoAnotherBufferAndIgnoresEmptyLengths) {
    Bytes data = {1, 2, 3, 4, 5}, other(5, 0);
    ReverseBytes(5, data.data(), other.data());
    EXPECT_EQ(other, (Bytes{5, 4, 3, 2, 1}));
    ReverseBytes(5, data.data(), data.data());
    EXPECT_EQ(data, (Bytes{5, 4, 3, 2, 1}));
    // By now data holds 5 to 1, so a reversal that did run would turn other back into 1 to 5.
    ReverseBytes(0, data.data(), other.data());
    ReverseBytes(-1, data.data(), other.data());
    EXPECT_EQ(other, (Bytes{5, 4, 3, 2, 1}));
}

TEST(RsaTransform, ComputesTheModularPowerOnLittleEndianValues) {
    uint8_t base[64] = {5}, exponent[64] = {3}, modulus[64] = {0x0D, 0x01}, out[64];
    ASSERT_EQ(RsaTransform(base, exponent, modulus, out, nullptr), 0);
    EXPECT_EQ(out[0], 125);   // 5^3 = 125 < 269
    const uint8_t zero[64] = {};
    plat::RecursiveLock lock;
    EXPECT_EQ(RsaTransform(base, exponent, zero, out, &lock), 170);
    EXPECT_TRUE(lock.try_lock()) << "the lock is left on failure";
    lock.unlock();
}

TEST(RsaMakeKey, RefusesSizesItCannotHold) {
    std::vector<std::string> lines;
    plat::setDebugEnabled(true);
    plat::installDebugSink([&](const std::string& line) { lines.push_back(line); });
    uint8_t n[64], e[64], d[64];
    EXPECT_EQ(RSA_MakeKey(n, e, d, 500, nullptr), 1);
    EXPECT_EQ(RSA_MakeKey(n, e, d, 2176, nullptr), 1);
    EXPECT_EQ(RSA_MakeKey(n, e, d, 1024, nullptr), 1) << "would overflow the 64-byte outputs";
    EXPECT_EQ(RSA_MakeKey(n, nullptr, d, 512, nullptr), 2);
    EXPECT_EQ(RsaGenerateKey(n, e, d, 500, nullptr), 1);
    EXPECT_EQ(RsaGenerateKey(n, e, d, 2176, nullptr), 1);
    EXPECT_EQ(RsaGenerateKey(nullptr, e, d, 512, nullptr), 2);
    plat::installDebugSink(nullptr);
    plat::setDebugEnabled(false);
    // Result 1 covers two refusals that only the debug lines tell apart: 500 bits logs 1, 2176
    // logs 2. RSA_MakeKey logs 1 for 1024 bits as well, a size RsaGenerateKey accepts.
    EXPECT_EQ(lines, (std::vector<std::string>{"RSA MAKE KEY 1", "RSA MAKE KEY 2", "RSA MAKE KEY 1", "RSA MAKE KEY 3",
                                               "* RSA MAKE KEY 1", "* RSA MAKE KEY 2", "* RSA MAKE KEY 3"}));
}

TEST(RsaMakeKey, GivesOddModuliAboveTheRequestedExponentThatPassTheSelfTest) {
    uint8_t exponent[64];
    ASSERT_TRUE(HostPublicExponent(exponent));
    for (int i = 0; i < 3; ++i) {
        uint8_t n[64], e[64], d[64];
        ASSERT_EQ(RSA_MakeKey(n, e, d, 512, exponent), 0);
        EXPECT_EQ(n[0] & 1, 1);
        EXPECT_EQ(n[63] & 0x80, 0x80) << "a full 512-bit modulus";
        EXPECT_EQ(CompareBigNumbers(n, e, 64), 1);
        EXPECT_EQ(std::memcmp(e, exponent, 64), 0);
        uint8_t m[64], sealed[64], opened[64];
        std::memcpy(m, kRsaTestMessage, 64);
        // RSA works modulo n, so a message not below n would come back as its remainder and the
        // comparison with m would fail.
        ASSERT_EQ(LowerTopByte(n, m, 64), 0);
        ASSERT_EQ(RsaTransform(m, e, n, sealed, nullptr), 0);
        ASSERT_EQ(RsaTransform(sealed, d, n, opened, nullptr), 0);
        EXPECT_EQ(std::memcmp(opened, m, 64), 0);
        EXPECT_NE(std::memcmp(sealed, m, 64), 0);
    }
}

TEST(RsaGenerateKey, FillsBuffersOfBitsOverEightBytes) {
    // 1024 bits fill 128 bytes; the 8 bytes of 0xEE behind them show a write past the end.
    std::vector<uint8_t> n(128 + 8, 0xEE), e(128), d(128);
    ASSERT_EQ(RsaGenerateKey(n.data(), e.data(), d.data(), 1024, nullptr), 0);
    EXPECT_EQ(n[127] & 0x80, 0x80);
    EXPECT_EQ(e[0], 17) << "the built-in default exponent";
    EXPECT_EQ(n[128], 0xEE) << "nothing written past bits / 8 bytes";
}

}  // namespace
