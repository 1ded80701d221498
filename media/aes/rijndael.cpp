#include "media/aes/rijndael.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t times2(uint8_t x) { return uint8_t(x << 1 ^ (x & 0x80 ? 0x1B : 0)); }

constexpr uint8_t multiply(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    for (; b != 0; b >>= 1, a = times2(a))
        if (b & 1) product ^= a;
    return product;
}

constexpr uint8_t rotateByte(uint8_t x, int n) { return uint8_t(x << n | x >> (8 - n)); }
constexpr uint32_t rotateRight(uint32_t w, int n) { return w >> n | w << (32 - n); }
constexpr uint32_t word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return uint32_t(b0) << 24 | uint32_t(b1) << 16 | uint32_t(b2) << 8 | b3;
}

// The S-box (multiplicative inverse in GF(2^8), then the affine map), its inverse, and the
// round tables: enc[r][x] is the MixColumns column of S(x) standing in row r, dec[r][x] the
// InvMixColumns column of S^-1(x).
struct Tables {
    std::array<uint8_t, 256> sbox{}, inverse{};
    std::array<std::array<uint32_t, 256>, 4> enc{}, dec{};
    // Round constants as the top byte of a word, from index 1 (a 16-byte key of a 32-byte
    // block uses 29 of them).
    std::array<uint32_t, 30> rcon{};
};

constexpr Tables makeTables() {
    Tables t;
    std::array<uint8_t, 256> power{}, logarithm{};
    uint8_t x = 1;
    for (int i = 0; i < 255; ++i, x = multiply(x, 3)) {
        power[i] = x;
        logarithm[x] = uint8_t(i);
    }
    for (int v = 0; v < 256; ++v) {
        const uint8_t inv = v == 0 ? 0 : power[(255 - logarithm[v]) % 255];
        const uint8_t s = inv ^ rotateByte(inv, 1) ^ rotateByte(inv, 2) ^ rotateByte(inv, 3) ^ rotateByte(inv, 4) ^ 0x63;
        t.sbox[v] = s;
        t.inverse[s] = uint8_t(v);
    }
    for (int v = 0; v < 256; ++v) {
        const uint8_t s = t.sbox[v], i = t.inverse[v];
        const uint32_t e = word(multiply(s, 2), s, s, multiply(s, 3));
        const uint32_t d = word(multiply(i, 14), multiply(i, 9), multiply(i, 13), multiply(i, 11));
        for (int r = 0; r < 4; ++r) {
            t.enc[r][v] = r ? rotateRight(e, 8 * r) : e;
            t.dec[r][v] = r ? rotateRight(d, 8 * r) : d;
        }
    }
    uint8_t c = 1;
    for (size_t i = 1; i < t.rcon.size(); ++i, c = times2(c)) t.rcon[i] = uint32_t(c) << 24;
    return t;
}

constexpr Tables kTables = makeTables();

uint32_t subWord(uint32_t w) {
    const auto& s = kTables.sbox;
    return word(s[w >> 24], s[w >> 16 & 255], s[w >> 8 & 255], s[w & 255]);
}

// InvMixColumns of a round-key word: the decryption tables applied to S(x) undo the S-box.
uint32_t inverseMix(uint32_t w) {
    const auto& s = kTables.sbox;
    const auto& d = kTables.dec;
    return d[0][s[w >> 24]] ^ d[1][s[w >> 16 & 255]] ^ d[2][s[w >> 8 & 255]] ^ d[3][s[w & 255]];
}

uint32_t load(const uint8_t* p) { return word(p[0], p[1], p[2], p[3]); }
void store(uint32_t w, uint8_t* p) {
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

bool validLength(int length) { return length == 16 || length == 24 || length == 32; }

// The rounds of one block over column words: table rounds, then the last round through the
// byte box alone. from[r - 1][j] is the column whose row-r byte reaches column j.
void runRounds(uint32_t* state, int columns, int rounds, const uint32_t* keys, const uint8_t (*from)[Rijndael::kMaxColumns],
               const std::array<std::array<uint32_t, 256>, 4>& table, const std::array<uint8_t, 256>& box) {
    uint32_t next[Rijndael::kMaxColumns];
    for (int j = 0; j < columns; ++j) state[j] ^= keys[j];
    for (int round = 1; round < rounds; ++round) {
        keys += columns;
        for (int j = 0; j < columns; ++j)
            next[j] = table[0][state[j] >> 24] ^ table[1][state[from[0][j]] >> 16 & 255] ^
                      table[2][state[from[1][j]] >> 8 & 255] ^ table[3][state[from[2][j]] & 255] ^ keys[j];
        std::copy(next, next + columns, state);
    }
    keys += columns;
    for (int j = 0; j < columns; ++j)
        next[j] = word(box[state[j] >> 24], box[state[from[0][j]] >> 16 & 255], box[state[from[1][j]] >> 8 & 255],
                       box[state[from[2][j]] & 255]) ^
                  keys[j];
    std::copy(next, next + columns, state);
}

}  // namespace

int RijndaelRounds(int keyLength, int blockLength) {
    if (!validLength(keyLength) || !validLength(blockLength)) return 0;
    return std::max(keyLength, blockLength) / 4 + 6;
}

bool Rijndael::setKey(const uint8_t* key, int keyLength, int blockLength) {
    const int rounds = RijndaelRounds(keyLength, blockLength);
    if (rounds == 0 || key == nullptr) return false;
    columns_ = blockLength / 4;
    rounds_ = rounds;
    // ShiftRows moves row r left by c_r columns: 1, 2, 3 for blocks of 4 and 6 columns, 1, 3, 4
    // for 8.
    const int shifts[3] = {1, columns_ == 8 ? 3 : 2, columns_ == 8 ? 4 : 3};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < columns_; ++j) {
            forward_[r][j] = uint8_t((j + shifts[r]) % columns_);
            backward_[r][j] = uint8_t((j - shifts[r] + columns_) % columns_);
        }

    const int keyWords = keyLength / 4;
    const int total = columns_ * (rounds_ + 1);
    uint32_t* w = encryptKeys_;
    for (int i = 0; i < keyWords; ++i) w[i] = load(key + 4 * i);
    for (int i = keyWords; i < total; ++i) {
        uint32_t temp = w[i - 1];
        if (i % keyWords == 0)
            temp = subWord(temp << 8 | temp >> 24) ^ kTables.rcon[i / keyWords];
        else if (keyWords > 6 && i % keyWords == 4)
            temp = subWord(temp);
        w[i] = w[i - keyWords] ^ temp;
    }
    // The equivalent inverse cipher: the round keys in reverse order, InvMixColumns applied to
    // all but the first and the last.
    for (int round = 0; round <= rounds_; ++round)
        for (int j = 0; j < columns_; ++j) {
            const uint32_t k = encryptKeys_[(rounds_ - round) * columns_ + j];
            decryptKeys_[round * columns_ + j] = round == 0 || round == rounds_ ? k : inverseMix(k);
        }
    return true;
}

void Rijndael::encryptBlock(const uint8_t* in, uint8_t* out) const {
    uint32_t state[kMaxColumns];
    for (int j = 0; j < columns_; ++j) state[j] = load(in + 4 * j);
    runRounds(state, columns_, rounds_, encryptKeys_, forward_, kTables.enc, kTables.sbox);
    for (int j = 0; j < columns_; ++j) store(state[j], out + 4 * j);
}

void Rijndael::decryptBlock(const uint8_t* in, uint8_t* out) const {
    uint32_t state[kMaxColumns];
    for (int j = 0; j < columns_; ++j) state[j] = load(in + 4 * j);
    runRounds(state, columns_, rounds_, decryptKeys_, backward_, kTables.dec, kTables.inverse);
    for (int j = 0; j < columns_; ++j) store(state[j], out + 4 * j);
}
