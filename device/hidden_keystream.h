// The keystream that scrambles the sectors of the hidden area: a 16-bit shift register, seeded
// from one byte, whose low byte is XORed into the sector. Scrambling twice with one seed restores
// the sector. Shared by the host's hidden-area builder and the controller emulator.
#pragma once

#include <cstdint>

#include "device/protocol.h"

namespace keystream {

// One step: the state shifts right by one bit and bit 15 takes the XOR of the three taps.
inline uint16_t step(uint16_t state) {
    unsigned feedback = 0;
    for (uint8_t tap : proto::hidden::kKeystreamTaps) feedback ^= state >> tap;
    return static_cast<uint16_t>(state >> 1 | (feedback & 1) << 15);
}

// The state a seed byte starts from: a seed whose two nibbles are equal has its bit 0 inverted;
// the byte in both halves plus the constant (carry dropped).
inline uint16_t initial(uint8_t seedByte) {
    if ((seedByte >> 4) == (seedByte & 0x0F)) seedByte ^= 1;
    return static_cast<uint16_t>((seedByte << 8 | seedByte) + proto::hidden::kKeystreamSeedConstant);
}

// The state after seeding: the initial state and the warm-up steps.
inline uint16_t seed(uint8_t seedByte) {
    uint16_t state = initial(seedByte);
    for (uint32_t i = 0; i < proto::hidden::kKeystreamWarmUp; ++i) state = step(state);
    return state;
}

// Scrambles (or descrambles) 512 bytes in place: the odd positions from 511 down, then the even
// ones from 0 up, one step per byte.
inline void scrambleSector(uint8_t* sector, uint8_t seedByte) {
    uint16_t state = seed(seedByte);
    for (int i = 511; i >= 1; i -= 2) {
        state = step(state);
        sector[i] ^= static_cast<uint8_t>(state);
    }
    for (int i = 0; i <= 510; i += 2) {
        state = step(state);
        sector[i] ^= static_cast<uint8_t>(state);
    }
}

}  // namespace keystream
