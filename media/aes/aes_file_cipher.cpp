/*
 * Wraps CAesBlockCipher for callers that want result codes instead of exceptions. Callers fill the
 * public fields and then call SetKey, which hands them to Cipher; later changes to Key, Chain or
 * KeyLength do not reach Cipher until the next SetKey, whereas Mode is read at each buffer call.
 */
#include "media/aes/aes_file_cipher.h"

#include <algorithm>
#include <cstring>

#include "media/aes/aes_settings.h"

CAesFileCipher::CAesFileCipher() { Reset(); }

CAesFileCipher::~CAesFileCipher() = default;

void CAesFileCipher::Reset() {
    Mode = kAesModeEcb;
    KeyLength = 16;
    std::memset(Key, 0, sizeof Key);
    std::memset(Chain, 0, sizeof Chain);
    const auto key = AesDefaultKey();
    if (key) std::copy(key->begin(), key->end(), Key);
    defaultKeyMissing_ = !key;
}

int CAesFileCipher::SetKey() {
    if (KeyLength != 16 && KeyLength != 24 && KeyLength != 32) return 1;
    // Without a configured default, a key nobody set is all zeros: never encrypt under it.
    if (defaultKeyMissing_ && std::all_of(Key, Key + KeyLength, [](uint8_t b) { return b == 0; })) return 1;
    try {
        // The key length doubles as the block length: a 32-byte key works on 32-byte blocks.
        Cipher.MakeKey(Key, Chain, KeyLength, KeyLength);
    } catch (const std::exception&) {
        return 255;
    }
    KeySet = 1;
    return 0;
}

int CAesFileCipher::TransformBuffer(uint32_t n, const uint8_t* in, uint8_t* out, bool encrypt) {
    if (in == nullptr || out == nullptr) return 1;
    if (n == 0) return 0;
    // KeyLength is public, so the first test keeps a zero from reaching the remainder as a
    // divisor.
    if (KeyLength <= 0 || n % uint32_t(KeyLength) != 0) return 1;
    // Other modes are refused here because the block cipher would run them as ECB.
    if (!KeySet || Mode > kAesModeCfb) return 2;
    try {
        if (encrypt)
            Cipher.Encrypt(in, out, n, Mode);
        else
            Cipher.Decrypt(in, out, n, Mode);
    } catch (const std::exception&) {
        return 255;
    }
    return 0;
}

int CAesFileCipher::EncryptBuffer(uint32_t n, const uint8_t* in, uint8_t* out) {
    return TransformBuffer(n, in, out, true);
}

int CAesFileCipher::DecryptBuffer(uint32_t n, const uint8_t* in, uint8_t* out) {
    return TransformBuffer(n, in, out, false);
}

int CAesFileCipher::EncryptFile(const char* source, const char* destination, ProgressSink* progress) {
    return TransformFile(source, destination, progress, true);
}

int CAesFileCipher::DecryptFile(const char* source, const char* destination, ProgressSink* progress) {
    return TransformFile(source, destination, progress, false);
}
