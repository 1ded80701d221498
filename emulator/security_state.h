// What a domain drive keeps of its security area across power cycles: the password slots, the
// keys bound to security sectors and the write protect that FF 25 set per LUN. Kept in the state
// file as a block of its own ("sec..." lines).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "device/protocol.h"

namespace emu {

struct SecuritySlot {
    uint32_t value = 0;
    std::array<uint8_t, proto::sec::kPasswordTextLength> password{};
    std::array<uint8_t, proto::sec::kSlotKeyLength> key{};
    bool open = false;
};

struct SectorKey {
    std::array<uint8_t, proto::sec::kKeyLength> key{};
    bool armed = false;
};

struct SecurityState {
    std::array<SecuritySlot, proto::sec::kSlotCount> slots{};
    std::map<uint16_t, SectorKey> sectorKeys;   // by security sector
    uint8_t lunWriteProtect = 0;                // bit n: LUN n

    // A plug closes every slot; true when one was open.
    bool closeSlots();
};

// The lines of the block (none for a drive that never used its security area).
std::string serializeSecurity(const SecurityState& state);
// Reads the rest of one "sec..." line; false when it is not one or is malformed.
bool readSecurityField(SecurityState& state, const std::string& key, std::istringstream& in);

}  // namespace emu
