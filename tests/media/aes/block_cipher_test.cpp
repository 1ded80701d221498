// Our Rijndael and the block cipher's modes against the published AES vectors, the crypto
// library's AES and the legacy cipher library's Rijndael for every key and block length.
#include <crypto++/aes.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "media/aes/aes_block_cipher.h"
#include "media/aes/aes_file_cipher.h"
#include "media/aes/rijndael.h"
#include "tests/media/aes/oracle.h"

namespace {

using namespace aes_test;

// Two digits make one byte, and an odd last digit is dropped. Testing i + 1 against the size,
// instead of i against size - 1, keeps empty text from wrapping the unsigned bound.
Bytes hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

// The fields are hex text. The key length is not stored but follows from the digits: 48 digits are
// a 24-byte key.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendix C, and the first ECB example block of NIST SP 800-38A F.1.1, F.1.3, F.1.5.
const Vector kPublished[] = {
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
    {"2b7e151628aed2a6abf7158809cf4f3c", "6bc1bee22e409f96e93d7e117393172a", "3ad77bb40d7a3660a89ecaf32466ef97"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "6bc1bee22e409f96e93d7e117393172a",
     "bd334f1d6e45f25ff712a214571fa5cc"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "6bc1bee22e409f96e93d7e117393172a",
     "f3eed1bdb5d2a03c064b5a7e3db181f8"},
};

TEST(PublishedVectors, OurRijndaelAndTheBlockCipherGiveThem) {
    for (const Vector& v : kPublished) {
        const Bytes key = hex(v.key), plain = hex(v.plain), expected = hex(v.cipher);
        const int keyLength = int(key.size());
        Bytes own(16), back(16), library(16), libraryBack(16);
        Rijndael r;
        ASSERT_TRUE(r.setKey(key.data(), keyLength, 16));
        // This formula holds because the block is 16 bytes, never longer than the key: 16 gives 10
        // rounds, 24 gives 12 and 32 gives 14.
        EXPECT_EQ(r.rounds(), keyLength / 4 + 6);
        r.encryptBlock(plain.data(), own.data());
        r.decryptBlock(own.data(), back.data());
        EXPECT_EQ(own, expected) << v.key;
        EXPECT_EQ(back, plain) << v.key;
        CAesBlockCipher cipher;
        // No chain is given. The single-block calls must give the plain ECB result, so they are
        // compared with the same vectors as the bare Rijndael.
        cipher.MakeKey(key.data(), nullptr, keyLength, 16);
        cipher.EncryptBlock(plain.data(), library.data());
        cipher.DecryptBlock(library.data(), libraryBack.data());
        EXPECT_EQ(library, expected) << v.key;
        EXPECT_EQ(libraryBack, plain) << v.key;
    }
}

TEST(PublishedVectors, AesEncryptBlocksGivesTheFourEcbBlocksOfAes128) {
    const Bytes key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes plain = hex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad"
        "2b417be66c3710");
    const Bytes expected = hex(
        "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f82"
        "23207104725dd4");
    // The 16 extra bytes are a guard: a count that is one block too high would overwrite the 0xEE
    // there.
    Bytes out(64 + 16, 0xEE), back(64, 0);
    // The first argument is the block count less one, so 3 processes four blocks, 64 bytes.
    ASSERT_EQ(AesEncryptBlocks(3, key.data(), plain.data(), out.data()), 0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 64), expected);
    EXPECT_EQ(Bytes(out.begin() + 64, out.end()), Bytes(16, 0xEE)) << "nothing past the fourth block";
    ASSERT_EQ(AesDecryptBlocks(3, key.data(), expected.data(), back.data()), 0);
    EXPECT_EQ(back, plain);
}

TEST(AesBlocks, CountIsMPlusOneModulo256AndAtMost32) {
    const Bytes key = randomBytes(16, 1), in = randomBytes(33 * 16, 2);
    struct Case {
        uint8_t m;
        int result;
        size_t blocks;
    };
    // 31 stands for 32 blocks, the most that is taken. 32 would be 33 blocks and is refused; 255 +
    // 1 wraps to 0 in eight bits and is refused too. A refused call must write nothing.
    for (const Case c : {Case{0, 0, 1}, Case{31, 0, 32}, Case{32, 1, 0}, Case{255, 1, 0}}) {
        Bytes out(33 * 16, 0xEE);
        EXPECT_EQ(AesEncryptBlocks(c.m, key.data(), in.data(), out.data()), c.result) << int(c.m);
        Rijndael r;
        r.setKey(key.data(), 16, 16);
        // The loop covers one block more than the largest accepted count. Blocks past the count
        // are expected to keep their 0xEE, so the same comparison checks the contents and the
        // stopping point.
        for (size_t b = 0; b < 33; ++b) {
            Bytes expected(16, 0xEE);
            if (b < c.blocks) r.encryptBlock(&in[16 * b], expected.data());
            EXPECT_EQ(Bytes(&out[16 * b], &out[16 * b + 16]), expected) << "m " << int(c.m) << " block " << b;
        }
    }
    // A missing key has its own result, 255, distinct from the 1 for a bad count. The temporary
    // output buffer lives until the call has returned.
    EXPECT_EQ(AesEncryptBlocks(0, nullptr, in.data(), Bytes(16).data()), 255) << "no key";
}

// All nine pairs of key and block length.
struct Lengths {
    int key;
    int block;
};
const Lengths kAllLengths[] = {{16, 16}, {24, 16}, {32, 16}, {16, 24}, {24, 24}, {32, 24}, {16, 32}, {24, 32}, {32, 32}};

// The body is empty because the key and block lengths arrive through GetParam; each pair runs as a
// test of its own.
class EveryLength : public ::testing::TestWithParam<Lengths> {};

TEST_P(EveryLength, OurRijndaelMatchesTheOracleBothWays) {
    const Lengths l = GetParam();
    for (uint32_t trial = 0; trial < 64; ++trial) {
        // Keys use the numbers 0 to 63 and plain texts 1000 to 1063, so the two never share one.
        // The trial number in a failure message is enough to repeat the case.
        const Bytes key = randomBytes(size_t(l.key), trial), plain = randomBytes(size_t(l.block), trial + 1000);
        Rijndael r;
        ASSERT_TRUE(r.setKey(key.data(), l.key, l.block));
        EXPECT_EQ(r.rounds(), RijndaelRounds(l.key, l.block));
        Bytes own(plain.size()), back(plain.size());
        r.encryptBlock(plain.data(), own.data());
        // A single block in mode 0 with no chain compares the bare block function. ASSERT ends the
        // test at the first mismatch, so a broken cipher does not report 64 times.
        ASSERT_EQ(own, oracleRun(l.block, 0, key, {}, {plain}, true)) << "trial " << trial;
        r.decryptBlock(own.data(), back.data());
        ASSERT_EQ(back, plain) << "trial " << trial;
    }
}

TEST_P(EveryLength, EveryModeMatchesTheOracleWithTheChainCarriedAcrossCalls) {
    const Lengths l = GetParam();
    const size_t b = size_t(l.block);
    const Bytes key = randomBytes(size_t(l.key), 7), chain = randomBytes(b, 8);
    // Three calls: one block, a run longer than a decryption batch, and a few blocks.
    const std::vector<Bytes> pieces = {randomBytes(b, 9), randomBytes(b * 300, 10), randomBytes(b * 5, 11)};
    for (int mode : {kAesModeEcb, kAesModeCbc, kAesModeCfb}) {
        const Bytes expected = oracleRun(l.block, mode, key, chain, pieces, true);
        // An oracle that produced nothing is reported here by itself, before it could look like a
        // fault of the cipher under test.
        ASSERT_FALSE(expected.empty());
        CAesBlockCipher cipher;
        cipher.MakeKey(key.data(), chain.data(), l.key, l.block);
        Bytes encrypted;
        // The key is not set again between the pieces. The output equals the oracle's only if each
        // call starts from the chain the one before it left.
        for (const Bytes& piece : pieces) {
            Bytes out(piece.size());
            cipher.Encrypt(piece.data(), out.data(), uint32_t(piece.size()), mode);
            encrypted.insert(encrypted.end(), out.begin(), out.end());
        }
        EXPECT_EQ(encrypted, expected) << oracleMode(mode);

        // Decryption in place, in pieces cut elsewhere, gives the plain text back.
        cipher.MakeKey(key.data(), chain.data(), l.key, l.block);
        Bytes data = encrypted;
        // The data is 1 + 300 + 5 = 306 blocks. These cuts make runs of 2, 198 and 106 blocks,
        // while encryption was cut after blocks 1 and 301, so decryption may not depend on where
        // the encrypting calls ended.
        const size_t cuts[] = {0, b * 2, b * 200, data.size()};
        // Input and output are the same memory. In CBC and CFB a block's plain text needs the
        // cipher text before it, so the cipher must keep that text before overwriting it.
        for (int i = 0; i < 3; ++i)
            cipher.Decrypt(&data[cuts[i]], &data[cuts[i]], uint32_t(cuts[i + 1] - cuts[i]), mode);
        Bytes plain;
        for (const Bytes& piece : pieces) plain.insert(plain.end(), piece.begin(), piece.end());
        EXPECT_EQ(data, plain) << oracleMode(mode);
    }
}

// The generator gives names such as Key16Block24. Test names must be unique and made of letters
// and digits, so the lengths are joined without punctuation.
INSTANTIATE_TEST_SUITE_P(KeyAndBlock, EveryLength, ::testing::ValuesIn(kAllLengths),
                         [](const auto& info) {
                             return "Key" + std::to_string(info.param.key) + "Block" + std::to_string(info.param.block);
                         });

TEST(LibraryPath, OurSixteenByteRijndaelMatchesTheCryptoLibrary) {
    // Only the key length varies, because the library's AES has a fixed block of 16 bytes. The
    // other block lengths are left to the oracle tests.
    for (int keyLength : {16, 24, 32}) {
        const Bytes key = randomBytes(size_t(keyLength), uint32_t(keyLength)), data = randomBytes(16 * 256, 3);
        CryptoPP::AES::Encryption library(key.data(), key.size());
        Rijndael own;
        own.setKey(key.data(), keyLength, 16);
        for (size_t i = 0; i < data.size(); i += 16) {
            uint8_t a[16], b[16];
            library.ProcessBlock(&data[i], a);
            own.encryptBlock(&data[i], b);
            ASSERT_EQ(std::memcmp(a, b, 16), 0) << "key " << keyLength << " block " << i / 16;
        }
    }
}

TEST(Chain, OnlyMakeKeyStartsItAgain) {
    const Bytes key = randomBytes(24, 1), chain = randomBytes(24, 2), data = randomBytes(24 * 4, 3);
    CAesBlockCipher cipher;
    // One cipher object serves both modes, so the CFB round begins with a chain left over from CBC
    // and depends on MakeKey to replace it.
    for (int mode : {kAesModeCbc, kAesModeCfb}) {
        cipher.MakeKey(key.data(), chain.data(), 24, 24);
        Bytes first(data.size()), second(data.size()), again(data.size());
        cipher.Encrypt(data.data(), first.data(), uint32_t(data.size()), mode);
        cipher.Encrypt(data.data(), second.data(), uint32_t(data.size()), mode);
        EXPECT_NE(first, second) << "the second call goes on from the first";
        cipher.MakeKey(key.data(), chain.data(), 24, 24);
        cipher.Encrypt(data.data(), again.data(), uint32_t(data.size()), mode);
        EXPECT_EQ(first, again);
    }
    // Any mode but 1 and 2 is ECB.
    Bytes ecb(24), other(24);
    // The chain has moved on from the CFB calls and is not reset here. Equal results from two
    // calls in a row show that mode 7 neither uses nor advances it.
    cipher.Encrypt(data.data(), ecb.data(), 24, kAesModeEcb);
    cipher.Encrypt(data.data(), other.data(), 24, 7);
    EXPECT_EQ(ecb, other);
}

// Gives the text of an AesError, or an empty string when the call returns normally. Other
// exception types pass through and fail the test, so an error of the wrong type is not mistaken
// for the right one.
std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AesError& e) {
        return e.what();
    }
    return "";
}

TEST(Errors, TheBlockCipherRaisesItsTexts) {
    const Bytes key(32, 1);
    uint8_t block[32] = {};
    CAesBlockCipher fresh;
    EXPECT_EQ(failureOf([&] { fresh.EncryptBlock(block, block); }), "Object not Initialized");
    EXPECT_EQ(failureOf([&] { fresh.DecryptBlock(block, block); }), "Object not Initialized");
    EXPECT_EQ(failureOf([&] { fresh.XorBlock(block, block); }), "Object not Initialized");
    // The missing key is reported before the length is looked at, although a length of 0 is an
    // error as well.
    EXPECT_EQ(failureOf([&] { fresh.Encrypt(block, block, 0, 0); }), "Object not Initialized");
    // These three calls fix the order of the checks. The first has a null key and two bad lengths
    // and reports the key; the second reports the key length although the block length is also
    // bad; the third has only the block length wrong.
    EXPECT_EQ(failureOf([&] { fresh.MakeKey(nullptr, nullptr, 20, 8); }), "Empty key");
    EXPECT_EQ(failureOf([&] { fresh.MakeKey(key.data(), nullptr, 20, 8); }), "Incorrect key length");
    EXPECT_EQ(failureOf([&] { fresh.MakeKey(key.data(), nullptr, 16, 8); }), "Incorrect block length");
    fresh.MakeKey(key.data(), nullptr, 16, 24);
    // The 24-byte block is longer than the 16-byte key and decides the number of rounds.
    EXPECT_EQ(fresh.Rounds(), 12);
    // Zero is refused with the same text as an uneven length, so callers with nothing to process
    // must not call. Next, 16 bytes fail because the block is 24, not 16.
    EXPECT_EQ(failureOf([&] { fresh.Encrypt(block, block, 0, 1); }), "Data not multiple of Block Size");
    EXPECT_EQ(failureOf([&] { fresh.Decrypt(block, block, 16, 1); }), "Data not multiple of Block Size");
    EXPECT_EQ(failureOf([&] { fresh.Encrypt(block, block, 24, 1); }), "");
}

TEST(Rounds, TenTwelveOrFourteenByTheLongerLength) {
    EXPECT_EQ(RijndaelRounds(16, 16), 10);
    EXPECT_EQ(RijndaelRounds(24, 16), 12);
    EXPECT_EQ(RijndaelRounds(16, 24), 12);
    EXPECT_EQ(RijndaelRounds(32, 24), 14);
    EXPECT_EQ(RijndaelRounds(16, 32), 14);
    // A length that is not 16, 24 or 32 gives 0, which callers can take as a sign of an unusable
    // pair.
    EXPECT_EQ(RijndaelRounds(20, 16), 0);
}

}  // namespace
