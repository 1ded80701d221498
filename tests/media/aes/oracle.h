// The independent Rijndael of the cipher tests: the legacy cipher library, in ECB, CBC and
// full-block CFB, its chain running on across the pieces of one run as ours does across calls.
#pragma once

#include <mcrypt.h>

#include <cstdint>
#include <random>
#include <vector>

namespace aes_test {

using Bytes = std::vector<uint8_t>;

inline Bytes randomBytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes out(count);
    for (auto& b : out) b = uint8_t(generator());
    return out;
}

// The oracle's names of our modes 0, 1 and 2.
inline const char* oracleMode(int mode) { return mode == 1 ? "cbc" : mode == 2 ? "ncfb" : "ecb"; }

// The pieces transformed one after the other by one keyed oracle; empty when it refuses.
inline Bytes oracleRun(int blockLength, int mode, const Bytes& key, const Bytes& chain, const std::vector<Bytes>& pieces,
                       bool encrypt) {
    char algorithm[16];
    std::snprintf(algorithm, sizeof algorithm, "rijndael-%d", blockLength * 8);
    MCRYPT td = mcrypt_module_open(algorithm, nullptr, const_cast<char*>(oracleMode(mode)), nullptr);
    if (td == MCRYPT_FAILED) return {};
    Bytes keyCopy = key, iv = chain;
    iv.resize(size_t(blockLength));
    if (mcrypt_generic_init(td, keyCopy.data(), int(keyCopy.size()), iv.data()) < 0) {
        mcrypt_module_close(td);
        return {};
    }
    Bytes out;
    for (Bytes piece : pieces) {
        if (encrypt)
            mcrypt_generic(td, piece.data(), int(piece.size()));
        else
            mdecrypt_generic(td, piece.data(), int(piece.size()));
        out.insert(out.end(), piece.begin(), piece.end());
    }
    mcrypt_generic_deinit(td);
    mcrypt_module_close(td);
    return out;
}

}  // namespace aes_test
