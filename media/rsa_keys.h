// RSA on 64-byte values: key pairs made and checked by the cryptographic library, the raw
// transform (no padding; it is what the device speaks), and two helpers on byte strings.
// Big numbers are little-endian byte strings (least significant byte first) everywhere but
// inside the library calls.
#pragma once

#include <cstdint>

#include "platform/sync/sync.h"

inline constexpr uint32_t kRsaNumberLength = 64;   // 512-bit keys
inline constexpr uint16_t kRsaKeyBits = 512;

// A 64-byte ASCII sentence: the plaintext of the key self-test and the challenge of a fixed
// session.
extern const uint8_t kRsaTestMessage[kRsaNumberLength];

// Copies length bytes in reverse order (source and destination may be the same).
void ReverseBytes(int length, const uint8_t* source, uint8_t* destination);
// 0 equal (or length 0), 1 a greater, 2 b greater, from the most significant byte down.
int CompareBigNumbers(const uint8_t* a, const uint8_t* b, uint8_t length);
// Makes value smaller than modulus: 0; 1 when the modulus is all zero (value then all zero).
int LowerTopByte(const uint8_t* modulus, uint8_t* value, uint8_t length);

// out := base ^ exponent mod modulus, inside the lock when one is given: 0, or 170 when the
// library fails.
int RsaTransform(const uint8_t* base, const uint8_t* exponent, const uint8_t* modulus, uint8_t* out,
                 plat::RecursiveLock* lock);
// A key pair of bits / 8 bytes each: 0; 1 bits not a multiple of 128 or above 2048; 2 an output
// missing; 17 the key fails validation; 170 the library failed. exponent: bits / 8 bytes, or
// none for the default.
int RsaGenerateKey(uint8_t* n, uint8_t* e, uint8_t* d, uint16_t bits, const uint8_t* exponent);
// A 512-bit key pair, odd modulus above the exponent, that passes its self-test; up to three
// attempts. 0; 1 bits other than 512; 2 an output missing or the self-test could not run; 3 the
// self-test differs; 4 no key; 5 even modulus; 6 modulus not above the exponent; 7 modulus zero;
// 170 an exception.
int RSA_MakeKey(uint8_t* n, uint8_t* e, uint8_t* d, uint16_t bits, const uint8_t* exponent);
