/*
 * Turns the security state into text lines and back, with bare decimal numbers and hex for byte
 * arrays. The reader gets the first word of a line separately and takes the remaining fields in
 * the order the writer put them, so the two must change together.
 */
#include "emulator/security_state.h"

#include "emulator/hex_text.h"

namespace emu {
namespace {

// A slot still at its defaults gets no line, so loading must start from a default state.
bool used(const SecuritySlot& s) {
    return s.value != 0 || s.open || s.password != decltype(s.password){} || s.key != decltype(s.key){};
}

}  // namespace

bool SecurityState::closeSlots() {
    bool changed = false;
    for (SecuritySlot& s : slots) {
        // The flag is collected before the slot is closed.
        changed |= s.open;
        s.open = false;
    }
    return changed;
}

std::string serializeSecurity(const SecurityState& state) {
    std::ostringstream out;
    for (size_t i = 0; i < state.slots.size(); ++i) {
        const SecuritySlot& s = state.slots[i];
        if (!used(s)) continue;
        out << "secslot " << i << " " << s.value << " " << int(s.open) << " " << hexOf(s.password) << " "
            << hexOf(s.key) << "\n";
    }
    for (const auto& [sector, k] : state.sectorKeys)
        out << "secsectorkey " << sector << " " << int(k.armed) << " " << hexOf(k.key) << "\n";
    if (state.lunWriteProtect) out << "seclunprotect " << unsigned(state.lunWriteProtect) << "\n";
    return out.str();
}

bool readSecurityField(SecurityState& state, const std::string& key, std::istringstream& in) {
    unsigned long index = 0, value = 0;
    int flag = 0;
    std::string first, second;
    if (key == "secslot") {
        // The index is checked before it selects a slot.
        if (!(in >> index >> value >> flag >> first >> second) || index >= state.slots.size()) return false;
        SecuritySlot& s = state.slots[index];
        s.value = static_cast<uint32_t>(value);
        s.open = flag != 0;
        return bytesOf(first, s.password) && bytesOf(second, s.key);
    }
    if (key == "secsectorkey") {
        // Without this limit the cast would wrap: 65536 would become sector 0.
        if (!(in >> index >> flag >> first) || index > 0xFFFF) return false;
        SectorKey& k = state.sectorKeys[static_cast<uint16_t>(index)];
        k.armed = flag != 0;
        return bytesOf(first, k.key);
    }
    if (key == "seclunprotect") {
        if (!(in >> value)) return false;
        state.lunWriteProtect = static_cast<uint8_t>(value);
        return true;
    }
    return false;
}

}  // namespace emu
