// The device side of the secure session (FF 80 to FF 8B): what a domain drive holds while a
// session runs. Not kept across plugs.
#pragma once

#include <array>
#include <cstdint>

#include "device/protocol.h"

namespace emu {

using SessionNumber = std::array<uint8_t, proto::sec::kSessionNumberLength>;   // little-endian

struct DeviceSession {
    bool open = false;
    SessionNumber n{}, e{}, d{};             // the device key from the hidden area
    SessionNumber hostN{}, hostE{};
    SessionNumber challenge{};               // CH
    SessionNumber deviceChallenge{};         // DC
    SessionNumber hostRandom{};              // HR
    std::array<uint8_t, proto::sec::kSessionKeyLength> key{};   // DR XOR HR, after FF 88
    uint8_t b = 0;
    uint8_t type = 0;
};

}  // namespace emu
