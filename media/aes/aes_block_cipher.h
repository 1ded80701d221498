// Rijndael with key and block lengths of 16, 24 or 32 bytes in ECB, CBC or full-block CFB. The
// chain of CBC and CFB runs on from call to call; only MakeKey starts it again. Errors are
// raised as AesError carrying the message text.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "media/aes/block_function.h"

class AesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Modes of CAesBlockCipher::Encrypt and Decrypt; any other value is ECB.
inline constexpr int kAesModeEcb = 0;
inline constexpr int kAesModeCbc = 1;
inline constexpr int kAesModeCfb = 2;

class CAesBlockCipher {
public:
    static constexpr int kMaxBlock = 32;

    CAesBlockCipher();
    virtual ~CAesBlockCipher();

    // "Empty key" (null key), "Incorrect key length", "Incorrect block length", in that order.
    // The first blockLength bytes of chain (all zero when chain is null) become the chain.
    void MakeKey(const uint8_t* key, const uint8_t* chain, int keyLength, int blockLength);
    // One block; "Object not Initialized" before MakeKey.
    void EncryptBlock(const uint8_t* in, uint8_t* out) const;
    void DecryptBlock(const uint8_t* in, uint8_t* out) const;
    // n bytes, a multiple of the block length ("Data not multiple of Block Size" for 0 or any
    // other count); in and out may be the same buffer.
    void Encrypt(const uint8_t* in, uint8_t* out, uint32_t n, int mode);
    void Decrypt(const uint8_t* in, uint8_t* out, uint32_t n, int mode);
    // a ^= b over one block.
    void XorBlock(uint8_t* a, const uint8_t* b) const;

    int KeyLength() const { return keyLength_; }
    int BlockLength() const { return blockLength_; }
    int Rounds() const { return rounds_; }

private:
    void RequireInitialised() const;
    size_t RequireBlocks(uint32_t n) const;
    // For CBC decryption and CFB: copies the chain block and then up to kBatch input blocks into
    // scratch_, so that every block of the batch finds the block before it there even when the
    // output overwrites the input, and takes the batch's last input block as the chain. Returns
    // the batch's block count.
    size_t LoadBatch(const uint8_t* in, size_t blocks);

    static constexpr size_t kBatch = 128;

    bool initialised_ = false;
    int keyLength_ = 0;
    int blockLength_ = 0;
    int rounds_ = 0;
    uint8_t initialChain_[kMaxBlock] = {};
    uint8_t chain_[kMaxBlock] = {};
    std::unique_ptr<BlockFunction> function_;
    uint8_t scratch_[(kBatch + 1) * kMaxBlock] = {};
};
