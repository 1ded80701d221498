/*
 * Supplies the two implementations behind BlockFunction and picks one by block length. LibraryAes
 * passes whole runs to Crypto++, while OwnRijndael loops over single blocks. Both apply the XOR
 * after the cipher in encrypt and decrypt, and before it in encryptXored, so the modes above need
 * not know which one they hold.
 */
#include "media/aes/block_function.h"

#include <crypto++/aes.h>

#include <algorithm>

#include "media/aes/rijndael.h"

namespace {

class LibraryAes : public BlockFunction {
public:
    LibraryAes(const uint8_t* key, int keyLength) {
        encryption_.SetKey(key, size_t(keyLength));
        decryption_.SetKey(key, size_t(keyLength));
    }
    void encrypt(const uint8_t* in, const uint8_t* xorBlocks, uint8_t* out, size_t count) const override {
        // The library counts bytes, hence count * 16. Without BT_XorInput the XOR falls on the
        // output, and BT_AllowParallel lets it take several blocks at once.
        encryption_.AdvancedProcessBlocks(in, xorBlocks, out, count * 16, CryptoPP::BlockTransformation::BT_AllowParallel);
    }
    void decrypt(const uint8_t* in, const uint8_t* xorBlocks, uint8_t* out, size_t count) const override {
        decryption_.AdvancedProcessBlocks(in, xorBlocks, out, count * 16, CryptoPP::BlockTransformation::BT_AllowParallel);
    }
    void encryptXored(const uint8_t* in, const uint8_t* xorBlock, uint8_t* out) const override {
        // BT_XorInput moves the XOR ahead of the cipher, the order CBC encryption needs.
        encryption_.AdvancedProcessBlocks(in, xorBlock, out, 16, CryptoPP::BlockTransformation::BT_XorInput);
    }

private:
    CryptoPP::AES::Encryption encryption_;
    CryptoPP::AES::Decryption decryption_;
};

class OwnRijndael : public BlockFunction {
public:
    // The result of setKey is not looked at: MakeBlockFunction has already ruled out the null key
    // and the lengths it refuses.
    OwnRijndael(const uint8_t* key, int keyLength, int blockLength) { cipher_.setKey(key, keyLength, blockLength); }
    void encrypt(const uint8_t* in, const uint8_t* xorBlocks, uint8_t* out, size_t count) const override {
        run(&Rijndael::encryptBlock, in, xorBlocks, out, count);
    }
    void decrypt(const uint8_t* in, const uint8_t* xorBlocks, uint8_t* out, size_t count) const override {
        run(&Rijndael::decryptBlock, in, xorBlocks, out, count);
    }
    void encryptXored(const uint8_t* in, const uint8_t* xorBlock, uint8_t* out) const override {
        uint8_t block[Rijndael::kMaxColumns * 4];
        for (int i = 0; i < cipher_.blockLength(); ++i) block[i] = in[i] ^ xorBlock[i];
        cipher_.encryptBlock(block, out);
    }

private:
    // Shared loop of both directions; transform selects encryptBlock or decryptBlock.
    void run(void (Rijndael::*transform)(const uint8_t*, uint8_t*) const, const uint8_t* in, const uint8_t* xorBlocks,
             uint8_t* out, size_t count) const {
        const size_t length = size_t(cipher_.blockLength());
        uint8_t block[Rijndael::kMaxColumns * 4];
        for (size_t b = 0; b < count; ++b, in += length, out += length) {
            (cipher_.*transform)(in, block);
            // The XOR is done in the local block before out is written, so out may be the same run
            // as xorBlocks.
            if (xorBlocks != nullptr) {
                for (size_t i = 0; i < length; ++i) block[i] ^= xorBlocks[i];
                xorBlocks += length;
            }
            std::copy(block, block + length, out);
        }
    }

    Rijndael cipher_;
};

}  // namespace

std::unique_ptr<BlockFunction> MakeBlockFunction(const uint8_t* key, int keyLength, int blockLength) {
    if (key == nullptr || RijndaelRounds(keyLength, blockLength) == 0) return nullptr;
    // Only the block length decides: a 24-byte key with 16-byte blocks goes to the library, with
    // 24-byte blocks to Rijndael.
    if (blockLength == 16) return std::make_unique<LibraryAes>(key, keyLength);
    return std::make_unique<OwnRijndael>(key, keyLength, blockLength);
}
