/*
 * Makes RSA key pairs with Crypto++ and computes raw modular powers on 64-byte numbers stored low
 * byte first. RSA_MakeKey draws a pair through RsaGenerateKey, checks it, and sends a test message
 * through RsaTransform with the public and then the private exponent; its outputs stay zero unless
 * a pair passes. The library's encoded numbers are big-endian, so ReverseBytes stands at that
 * border. Exceptions during the calculations do not leave these functions but become result 170.
 */
#include "media/rsa_keys.h"

#include <crypto++/des.h>
#include <crypto++/integer.h>
#include <crypto++/nbtheory.h>
#include <crypto++/osrng.h>
#include <crypto++/rsa.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/sys/debug.h"

namespace {

constexpr uint32_t kDefaultPublicExponent = 17;
constexpr int kAttempts = 3;
constexpr unsigned kValidationLevel = 3;

CryptoPP::Integer decode(const uint8_t* littleEndian, size_t length) {
    // Read as unsigned, so a number with its top bit set does not turn negative.
    return CryptoPP::Integer(littleEndian, length, CryptoPP::Integer::UNSIGNED, CryptoPP::LITTLE_ENDIAN_ORDER);
}

// Encodes value as length big-endian bytes and stores them reversed.
void encode(const CryptoPP::Integer& value, uint8_t* littleEndian, size_t length) {
    std::vector<uint8_t> big(length);
    value.Encode(big.data(), length);
    ReverseBytes(static_cast<int>(length), big.data(), littleEndian);
}

struct KeyPair {
    uint8_t n[kRsaNumberLength] = {}, e[kRsaNumberLength] = {}, d[kRsaNumberLength] = {};
};

// One attempt of RSA_MakeKey: 0 or the result of its kind of failure.
int makeKeyAttempt(KeyPair& key, const uint8_t* exponent) {
    const uint8_t length = kRsaNumberLength;
    // Every failure of the generator, whether 17 or 170, becomes kind 4 here, which the caller may
    // try again.
    int r = RsaGenerateKey(key.n, key.e, key.d, kRsaKeyBits, exponent);
    if (r != 0) {
        plat::debugOut("RSA_MakeKey: %d", r);
        return 4;
    }
    // Byte 0 is the lowest, so its low bit decides. A product of two odd primes cannot be even.
    if ((key.n[0] & 1) == 0) {
        plat::debugOut("Modulus isn't odd");
        return 5;
    }
    // Just 1 means greater; an equal pair (0) is refused along with a smaller modulus (2).
    if (CompareBigNumbers(key.n, key.e, length) != 1) {
        plat::debugOut("Modulus <= Public Key");
        return 6;
    }
    uint8_t m[kRsaNumberLength], t1[kRsaNumberLength], t2[kRsaNumberLength];
    std::memcpy(m, kRsaTestMessage, length);
    // RSA gives back a message only if it is below the modulus. Lowering the top byte ensures
    // that, and the comparison at the end uses this changed m, not the original sentence.
    if (LowerTopByte(key.n, m, length) != 0) {
        plat::debugOut("Modulus all zero");
        return 7;
    }
    // Raising m to e and the result to d, both modulo n, must lead back to m if the exponents
    // belong together.
    if (RsaTransform(m, key.e, key.n, t1, nullptr) != 0) return 8;
    if (RsaTransform(t1, key.d, key.n, t2, nullptr) != 0) return 9;
    if (std::memcmp(t2, m, length) != 0) {
        plat::debugOut("Make Key: Verify error");
        return 3;
    }
    return 0;
}

// The checks both key makers begin with, their debug lines after the caller's prefix: 0; 1 bits
// not a multiple of 128 or above 2048; 2 an output missing.
int refusedArguments(const char* prefix, uint16_t bits, const void* n, const void* e, const void* d) {
    if (bits % 128 != 0) {
        plat::debugOut("%sRSA MAKE KEY 1", prefix);
        return 1;
    }
    if (bits > 2048) {
        plat::debugOut("%sRSA MAKE KEY 2", prefix);
        return 1;
    }
    if (n == nullptr || e == nullptr || d == nullptr) {
        plat::debugOut("%sRSA MAKE KEY 3", prefix);
        return 2;
    }
    return 0;
}

// The line and result that end RSA_MakeKey after the last failed attempt of a kind.
struct Ending {
    int kind;
    const char* line;
    int result;
};
// Kinds 8 and 9 have no row because they return at once, and 0 has none either, so a search that
// finds nothing means success.
constexpr Ending kEndings[] = {{4, "RSA MAKE KEY 4", 4}, {5, "RSA MAKE KEY 5", 5}, {6, "RSA MAKE KEY 6", 6},
                               {7, "RSA MAKE KEY 7", 7}, {3, "RSA MAKE KEY 11", 3}};

}  // namespace

const uint8_t kRsaTestMessage[kRsaNumberLength] = {
    'E', 'v', 'e', 'r', 'y', ' ', 'd', 'r', 'i', 'v', 'e', ' ', 'p', 'r', 'o', 'v', 'e', 's', ' ', 'i', 't', 's',
    ' ', 'k', 'e', 'y', ' ', 'o', 'n', ' ', 't', 'h', 'i', 's', ' ', 's', 'e', 'n', 't', 'e', 'n', 'c', 'e', ' ',
    'b', 'e', 'f', 'o', 'r', 'e', ' ', 'i', 't', ' ', 's', 'h', 'i', 'p', 's', '.', ' ', ' ', ' ', ' '};

// Reverses by way of a copy, so source and destination may be the same buffer or overlap. A length
// below 1 touches nothing.
void ReverseBytes(int length, const uint8_t* source, uint8_t* destination) {
    if (length < 1) return;
    std::vector<uint8_t> copy(source, source + length);
    std::reverse_copy(copy.begin(), copy.end(), destination);
}

// Starts at the last byte, the most significant one: 01 02 against FF 01 gives 1, because 02 beats
// 01 before the low bytes are looked at. A length of 0 counts as equal.
int CompareBigNumbers(const uint8_t* a, const uint8_t* b, uint8_t length) {
    for (int i = length - 1; i >= 0; --i) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return 2;
    }
    return 0;
}

// Makes value smaller than modulus by changing only its high bytes. Bytes above the modulus's
// highest nonzero one become 0, and that one is copied less 1, so the bytes below it no longer
// matter: for modulus 34 12 00, the last two bytes of value become 11 00. An all-zero modulus
// clears value and returns 1.
int LowerTopByte(const uint8_t* modulus, uint8_t* value, uint8_t length) {
    for (int i = length - 1; i >= 0; --i) {
        if (modulus[i] == 0) {
            value[i] = 0;
            continue;
        }
        value[i] = static_cast<uint8_t>(modulus[i] - 1);
        return 0;
    }
    return length == 0 ? 0 : 1;
}

int RsaTransform(const uint8_t* base, const uint8_t* exponent, const uint8_t* modulus, uint8_t* out,
                 plat::RecursiveLock* lock) {
    // Clearing comes before the inputs are copied, so out must not overlap base, exponent or
    // modulus. After an exception it stays zero.
    std::memset(out, 0, kRsaNumberLength);
    uint8_t b[kRsaNumberLength], x[kRsaNumberLength], m[kRsaNumberLength], result[kRsaNumberLength];
    ReverseBytes(kRsaNumberLength, base, b);
    ReverseBytes(kRsaNumberLength, exponent, x);
    ReverseBytes(kRsaNumberLength, modulus, m);
    std::unique_lock<plat::RecursiveLock> held;
    // The lock is optional; when given, it is held through the calculation and released on every
    // way out.
    if (lock) held = std::unique_lock<plat::RecursiveLock>(*lock);
    try {
        const CryptoPP::Integer value = CryptoPP::ModularExponentiation(CryptoPP::Integer(b, sizeof b), CryptoPP::Integer(x, sizeof x),
                                                                CryptoPP::Integer(m, sizeof m));
        value.Encode(result, sizeof result);
    } catch (...) {
        return 170;
    }
    ReverseBytes(kRsaNumberLength, result, out);
    return 0;
}

// Each output must have room for bits / 8 bytes. A given exponent must be that long too, low byte
// first, since decode reads the full length; a null one selects 17.
int RsaGenerateKey(uint8_t* n, uint8_t* e, uint8_t* d, uint16_t bits, const uint8_t* exponent) {
    if (int refused = refusedArguments("* ", bits, n, e, d)) return refused;
    const size_t length = bits / 8;
    std::memset(n, 0, length);
    std::memset(e, 0, length);
    std::memset(d, 0, length);
    try {
        CryptoPP::AutoSeededX917RNG<CryptoPP::DES_EDE3> random;
        const CryptoPP::Integer publicExponent = exponent ? decode(exponent, length) : CryptoPP::Integer(long(kDefaultPublicExponent));
        CryptoPP::InvertibleRSAFunction privateKey;
        // The library reads the size from either name and would complain of the one it leaves.
        privateKey.GenerateRandom(random, CryptoPP::MakeParameters("ModulusSize", int(bits))("KeySize", int(bits), false)(
                                              "PublicExponent", publicExponent));
        const CryptoPP::RSAFunction publicKey(privateKey);
        // Both halves must pass the library's validation before any number is copied out, so a
        // pair that fails leaves the outputs zero.
        if (!privateKey.Validate(random, kValidationLevel) || !publicKey.Validate(random, kValidationLevel)) {
            plat::debugOut("* RSA MAKE KEY 4");
            return 17;
        }
        encode(privateKey.GetModulus(), n, length);
        encode(privateKey.GetPublicExponent(), e, length);
        encode(privateKey.GetPrivateExponent(), d, length);
        return 0;
    } catch (...) {
        plat::debugOut("* RSA MAKE KEY 5");
        return 170;
    }
}

int RSA_MakeKey(uint8_t* n, uint8_t* e, uint8_t* d, uint16_t bits, const uint8_t* exponent) {
    if (int refused = refusedArguments("", bits, n, e, d)) return refused;
    // The transform, the self-test and the copy-out work on 64-byte values: other sizes would
    // overflow the outputs or read past the work buffers.
    if (bits != kRsaKeyBits) {
        plat::debugOut("RSA MAKE KEY 1");
        return 1;
    }
    std::memset(n, 0, kRsaNumberLength);
    std::memset(e, 0, kRsaNumberLength);
    std::memset(d, 0, kRsaNumberLength);
    try {
        KeyPair key;
        int failure = 0;
        // A new random pair may pass where the last one failed, so kinds 3 to 7 are tried again
        // and failure keeps the latest. Kinds 5, 5, 3 end with result 3, while 5 and then 0 is a
        // success. An exception inside RsaTransform gives 8 or 9 and ends the loop at once.
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            failure = makeKeyAttempt(key, exponent);
            if (failure == 8 || failure == 9) {
                plat::debugOut(failure == 8 ? "RSA MAKE KEY 8" : "RSA MAKE KEY 9");
                return 2;
            }
            if (failure == 0) break;
        }
        for (const Ending& end : kEndings) {
            if (end.kind != failure) continue;
            plat::debugOut("%s", end.line);
            return end.result;
        }
        // Reached only with failure at 0, so the caller gets the three numbers of one tested pair.
        std::memcpy(n, key.n, kRsaNumberLength);
        std::memcpy(e, key.e, kRsaNumberLength);
        std::memcpy(d, key.d, kRsaNumberLength);
        return 0;
    } catch (...) {
        plat::debugOut("Make Key exception");
        plat::debugOut("RSA MAKE KEY 10");
        return 170;
    }
}
