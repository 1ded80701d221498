// Files and buffers under one key: the whole b-byte blocks (b = the key length, which is also the
// block length) transformed in ECB, CBC or CFB, the chain running on from call to call, a final
// partial block left as it is. An encrypted file has exactly the length of the plain one, with no
// header, padding or check: ECB shows repeated blocks, nothing detects a changed byte, and the
// last length mod b bytes stay in the clear.
#pragma once

#include <cstdint>

#include "media/aes/aes_block_cipher.h"

// A progress bar the file cipher may drive: optional, and no part of the programs supplies one.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void SetStep(int step) = 0;
    virtual void StepIt() = 0;
};

// Results of EncryptFile, DecryptFile and CompareFiles.
inline constexpr int kAesFileDone = 0;
inline constexpr int kAesFileNoPath = 1;        // a path is empty after trimming
inline constexpr int kAesFileBadKeyLength = 2;  // the key length is not 16, 24 or 32
inline constexpr int kAesFileNoSource = 3;      // source (first file) cannot be opened
inline constexpr int kAesFileNoDestination = 4; // destination cannot be made (second file opened)
inline constexpr int kAesFileNoMemory = 5;
// The cipher: a chunk read failed or came short, or the source has 4 GiB or more. The comparison:
// the sizes differ.
inline constexpr int kAesFileReadFailed = 16;
// The cipher: the buffer operation failed. The comparison: reading the first file failed.
inline constexpr int kAesFileTransformFailed = 17;
// The cipher: writing a chunk (or putting the finished file in place) failed. The comparison:
// reading the second file failed.
inline constexpr int kAesFileWriteFailed = 18;
inline constexpr int kAesFileChunkDiffers = 19;  // the comparison only

class CAesFileCipher {
public:
    static constexpr uint32_t kChunkBytes = 2 * 1024 * 1024;

    CAesFileCipher();
    ~CAesFileCipher();

    // Mode ECB, key length 16, Key = the setting AesDefaultKey followed by 16 zero bytes (all zero
    // when the setting is missing), Chain all zero.
    void Reset();
    // 1 when the key length is not 16, 24 or 32, or Key is still the missing default; 255 when the
    // block cipher refuses; else 0 with the chain started again from Chain.
    int SetKey();
    // 1 when in or out is null; 0 at once for n = 0; 1 when n is no multiple of the key length;
    // 2 when no key is set or the mode is not 0, 1 or 2; 255 when the block cipher fails.
    int EncryptBuffer(uint32_t n, const uint8_t* in, uint8_t* out);
    int DecryptBuffer(uint32_t n, const uint8_t* in, uint8_t* out);
    // Paths are the system's texts (trimmed at both ends). The destination is replaced only once
    // every chunk went through, so it may be the source itself, and a failure leaves whatever
    // was there before. Results above.
    int EncryptFile(const char* source, const char* destination, ProgressSink* progress);
    int DecryptFile(const char* source, const char* destination, ProgressSink* progress);

    // Set directly by callers, then SetKey.
    uint8_t Mode = kAesModeEcb;
    int KeyLength = 16;
    uint8_t Key[CAesBlockCipher::kMaxBlock] = {};
    uint8_t Chain[CAesBlockCipher::kMaxBlock] = {};
    CAesBlockCipher Cipher;
    uint8_t KeySet = 0;

private:
    int TransformBuffer(uint32_t n, const uint8_t* in, uint8_t* out, bool encrypt);
    int TransformFile(const char* source, const char* destination, ProgressSink* progress, bool encrypt);

    bool defaultKeyMissing_ = false;
};

// 0 when both files hold the same bytes (two empty files too); results above.
int CompareFiles(const char* a, const char* b);

// count = (m + 1) mod 256 blocks of 16 bytes, each encrypted (decrypted) on its own under the
// 16-byte key: 0; 1 when count is 0 or above 32; 255 when the block cipher fails.
int AesEncryptBlocks(uint8_t m, const uint8_t* key, const uint8_t* in, uint8_t* out);
int AesDecryptBlocks(uint8_t m, const uint8_t* key, const uint8_t* in, uint8_t* out);

// 1024 bytes through CBC under AesDefaultKey and AesDefaultChain and back: 0 when they come back
// equal, 255 when not; 1-4 the step that failed (1 also when AesDefaultKey is missing).
int AesSelfTest();
