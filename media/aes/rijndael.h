// Rijndael as its authors published it: key and block of 16, 24 or 32 bytes each, bytes packed
// into 32-bit words most significant byte first, max(key, block words) + 6 rounds. AES is the
// case of the 16-byte block. Table-driven: each round is four table look-ups per column.
#pragma once

#include <cstdint>

class Rijndael {
public:
    static constexpr int kMaxColumns = 8;
    static constexpr int kMaxRounds = 14;

    // false (and nothing changed) for a key or block length other than 16, 24 or 32 bytes.
    bool setKey(const uint8_t* key, int keyLength, int blockLength);
    // One block of blockLength() bytes; in and out may be the same block.
    void encryptBlock(const uint8_t* in, uint8_t* out) const;
    void decryptBlock(const uint8_t* in, uint8_t* out) const;

    int blockLength() const { return columns_ * 4; }
    int rounds() const { return rounds_; }

private:
    int columns_ = 4;
    int rounds_ = 0;
    // For each of the rows 1-3 and each column j: the column whose byte of that row moves to j
    // in ShiftRows (encryption) and in its inverse (decryption).
    uint8_t forward_[3][kMaxColumns] = {};
    uint8_t backward_[3][kMaxColumns] = {};
    uint32_t encryptKeys_[(kMaxRounds + 1) * kMaxColumns] = {};
    // The round keys of the equivalent inverse cipher.
    uint32_t decryptKeys_[(kMaxRounds + 1) * kMaxColumns] = {};
};

// The number of rounds for the two lengths in bytes (10, 12 or 14); 0 when either is not
// 16, 24 or 32.
int RijndaelRounds(int keyLength, int blockLength);
