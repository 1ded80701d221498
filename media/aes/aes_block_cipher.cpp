/*
 * Runs whole blocks through a keyed BlockFunction in ECB, CBC or CFB. MakeKey has to come first:
 * it checks the lengths, sets the starting chain and builds the function, and the block operations
 * throw until it has succeeded. In the chained modes Encrypt goes block by block, while Decrypt
 * takes batches through scratch_. Both leave the last ciphertext block in chain_, so data split
 * over several calls gives the same result as one call.
 */
#include "media/aes/aes_block_cipher.h"

#include <algorithm>
#include <cstring>

#include "media/aes/rijndael.h"

CAesBlockCipher::CAesBlockCipher() = default;
CAesBlockCipher::~CAesBlockCipher() = default;

void CAesBlockCipher::MakeKey(const uint8_t* key, const uint8_t* chain, int keyLength, int blockLength) {
    if (key == nullptr) throw AesError("Empty key");
    if (keyLength != 16 && keyLength != 24 && keyLength != 32) throw AesError("Incorrect key length");
    if (blockLength != 16 && blockLength != 24 && blockLength != 32) throw AesError("Incorrect block length");
    keyLength_ = keyLength;
    blockLength_ = blockLength;
    // Clearing all 32 bytes first leaves zeros behind a 16- or 24-byte chain.
    std::memset(initialChain_, 0, sizeof initialChain_);
    if (chain != nullptr) std::memcpy(initialChain_, chain, size_t(blockLength));
    std::memcpy(chain_, initialChain_, sizeof chain_);
    rounds_ = RijndaelRounds(keyLength, blockLength);
    function_ = MakeBlockFunction(key, keyLength, blockLength);
    // Set last, so a first MakeKey that throws leaves the object refusing work.
    initialised_ = true;
}

void CAesBlockCipher::RequireInitialised() const {
    if (!initialised_) throw AesError("Object not Initialized");
}

size_t CAesBlockCipher::RequireBlocks(uint32_t n) const {
    RequireInitialised();
    // Zero needs its own test, because 0 % blockLength_ is 0 and would pass as a multiple.
    if (n == 0 || n % uint32_t(blockLength_) != 0) throw AesError("Data not multiple of Block Size");
    return n / uint32_t(blockLength_);
}

void CAesBlockCipher::EncryptBlock(const uint8_t* in, uint8_t* out) const {
    RequireInitialised();
    function_->encrypt(in, nullptr, out, 1);
}

void CAesBlockCipher::DecryptBlock(const uint8_t* in, uint8_t* out) const {
    RequireInitialised();
    function_->decrypt(in, nullptr, out, 1);
}

void CAesBlockCipher::XorBlock(uint8_t* a, const uint8_t* b) const {
    RequireInitialised();
    for (int i = 0; i < blockLength_; ++i) a[i] ^= b[i];
}

size_t CAesBlockCipher::LoadBatch(const uint8_t* in, size_t blocks) {
    const size_t length = size_t(blockLength_);
    const size_t batch = std::min(blocks, kBatch);
    std::memcpy(scratch_, chain_, length);
    // scratch_ now holds the chain block, then the input: slot i is the block before input block
    // i. With kBatch at 128, 300 blocks go as 128, 128 and 44.
    std::memcpy(scratch_ + length, in, batch * length);
    // Slot number batch is the last input block, because the chain took slot 0. It is saved before
    // the caller writes any output.
    std::memcpy(chain_, scratch_ + batch * length, length);
    return batch;
}

void CAesBlockCipher::Encrypt(const uint8_t* in, uint8_t* out, uint32_t n, int mode) {
    const size_t blocks = RequireBlocks(n);
    const size_t length = size_t(blockLength_);
    if (mode != kAesModeCbc && mode != kAesModeCfb) {
        function_->encrypt(in, nullptr, out, blocks);
        return;
    }
    // Each block needs the one before it encrypted: one block at a time.
    for (size_t b = 0; b < blocks; ++b, in += length, out += length) {
        // CBC computes E(in XOR chain) and CFB computes E(chain) XOR in. Either way the result
        // lands in chain_, ready for the next block.
        if (mode == kAesModeCbc)
            function_->encryptXored(in, chain_, chain_);
        else
            function_->encrypt(chain_, in, chain_, 1);
        std::memcpy(out, chain_, length);
    }
}

void CAesBlockCipher::Decrypt(const uint8_t* in, uint8_t* out, uint32_t n, int mode) {
    const size_t blocks = RequireBlocks(n);
    const size_t length = size_t(blockLength_);
    if (mode != kAesModeCbc && mode != kAesModeCfb) {
        function_->decrypt(in, nullptr, out, blocks);
        return;
    }
    // Every block's chain is the input block before it, known in advance: whole batches at once.
    for (size_t done = 0; done < blocks;) {
        const size_t batch = LoadBatch(in + done * length, blocks - done);
        const uint8_t* input = scratch_ + length;
        // CBC gives D(C[i]) XOR C[i-1]. CFB gives E(C[i-1]) XOR C[i], so it uses the encrypt
        // direction for decryption too.
        if (mode == kAesModeCbc)
            function_->decrypt(input, scratch_, out + done * length, batch);
        else
            function_->encrypt(scratch_, input, out + done * length, batch);
        done += batch;
    }
}
