// The keyed block transformation under the cipher modes, over runs of consecutive blocks:
// out[i] = T(in[i]) XOR xorBlocks[i] (no XOR when xorBlocks is null). in and out may be the
// same run; xorBlocks must not overlap out except exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class BlockFunction {
public:
    virtual ~BlockFunction() = default;
    virtual void encrypt(const uint8_t* in, const uint8_t* xorBlocks, uint8_t* out, size_t count) const = 0;
    virtual void decrypt(const uint8_t* in, const uint8_t* xorBlocks, uint8_t* out, size_t count) const = 0;
    // One block: out = E(in XOR xorBlock), the step of CBC encryption; out may be in or xorBlock.
    virtual void encryptXored(const uint8_t* in, const uint8_t* xorBlock, uint8_t* out) const = 0;
};

// 16-byte blocks go to the crypto library's AES; 24- and 32-byte blocks to our own Rijndael.
// nullptr for lengths other than 16, 24 or 32.
std::unique_ptr<BlockFunction> MakeBlockFunction(const uint8_t* key, int keyLength, int blockLength);
