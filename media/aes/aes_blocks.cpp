// The small block routines under a 16-byte key and the cipher's self-test.
#include <algorithm>
#include <cstring>

#include "media/aes/aes_file_cipher.h"
#include "media/aes/aes_settings.h"

namespace {

constexpr int kMaxBlocks = 32;

// Transforms the blocks one by one without chaining. out must not overlap in, since out is cleared
// before in is read; after a cipher failure it stays zero.
int transformBlocks(uint8_t m, const uint8_t* key, const uint8_t* in, uint8_t* out, bool encrypt) {
    // m = 0 means one block and m = 31 means 32; m = 255 wraps to 0 and is refused.
    const int count = (m + 1) % 256;
    if (count == 0 || count > kMaxBlocks) return 1;
    std::memset(out, 0, size_t(count) * 16);
    // Blocks collect here, so out never receives only part of them.
    uint8_t result[kMaxBlocks * 16];
    try {
        CAesBlockCipher cipher;
        const uint8_t zeroChain[16] = {};
        cipher.MakeKey(key, zeroChain, 16, 16);
        for (int i = 0; i < count; ++i) {
            if (encrypt)
                cipher.EncryptBlock(in + 16 * i, result + 16 * i);
            else
                cipher.DecryptBlock(in + 16 * i, result + 16 * i);
        }
    } catch (const std::exception&) {
        return 255;
    }
    std::memcpy(out, result, size_t(count) * 16);
    return 0;
}

}  // namespace

int AesEncryptBlocks(uint8_t m, const uint8_t* key, const uint8_t* in, uint8_t* out) {
    return transformBlocks(m, key, in, out, true);
}

int AesDecryptBlocks(uint8_t m, const uint8_t* key, const uint8_t* in, uint8_t* out) {
    return transformBlocks(m, key, in, out, false);
}

int AesSelfTest() {
    constexpr uint32_t kBytes = 1024;
    CAesFileCipher cipher;
    cipher.Mode = kAesModeCbc;
    cipher.KeyLength = 16;
    // Without the setting the chain stays all zero from Reset and the test still runs.
    if (const auto chain = AesDefaultChain()) std::copy(chain->begin(), chain->end(), cipher.Chain);
    uint8_t plain[kBytes], encrypted[kBytes], decrypted[kBytes];
    for (uint32_t i = 0; i < kBytes; ++i) plain[i] = uint8_t(i % 256);
    if (cipher.SetKey() != 0) return 1;
    if (cipher.EncryptBuffer(kBytes, plain, encrypted) != 0) return 2;
    // Encryption left the chain at its last ciphertext block. Setting the key again returns it to
    // Chain, which decryption must start from to restore the first block.
    if (cipher.SetKey() != 0) return 3;
    if (cipher.DecryptBuffer(kBytes, encrypted, decrypted) != 0) return 4;
    return std::memcmp(plain, decrypted, kBytes) == 0 ? 0 : 255;
}
