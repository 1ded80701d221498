#include "lut/flash_parts.h"

namespace quartz {
namespace {

// A small, fixed table: a part found at the first request; a part found only at the second (its
// maker is one the program asks twice for), whose record also carries a wear-levelling word; a
// part of the maker whose chip-enable clock rule the program applies; a second part of the first
// maker whose second ID byte has its top bit set. Anything else is unknown.
constexpr FlashPart kParts[] = {
    {"QZ-S1G-D3519558", 0xEC, {0xD3, 0x51, 0x95, 0x58}, kFirstForm,
     {0x30, 0x30, 0x03, 0x06, 0x02, 0xA3, 0xA6, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x11}},
    {"QZ-T8G-D7943276", 0x98, {0xD7, 0x94, 0x32, 0x76}, kSecondForm,
     {0x28, 0x28, 0x01, 0x04, 0x01, 0xA1, 0xA4, 0xCD, 0x31, 0x0C, 0x34, 0x12, 0x22}},
    {"QZ-H2G-D3852500", 0xAD, {0xD3, 0x85, 0x25, 0x00}, kFirstForm,
     {0x20, 0x20, 0x02, 0x05, 0x01, 0xA2, 0xA5, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00}},
    {"QZ-S2G-DC909554", 0xEC, {0xDC, 0x90, 0x95, 0x54}, kFirstForm,
     {0x18, 0x18, 0x02, 0x05, 0x01, 0xA2, 0xA5, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00}},
};

bool idMatches(const FlashPart& part, const uint8_t* id) {
    for (int i = 0; i < 4; ++i)
        if (part.id[i] != id[i]) return false;
    return true;
}

}  // namespace

const FlashPart* findPartAnyForm(uint8_t maker, const uint8_t* flashId) {
    for (const FlashPart& part : kParts)
        if (part.maker == maker && idMatches(part, flashId)) return &part;
    return nullptr;
}

const FlashPart* findPart(uint8_t maker, uint32_t flashIdLow, uint8_t form) {
    const uint8_t id[4] = {static_cast<uint8_t>(flashIdLow), static_cast<uint8_t>(flashIdLow >> 8),
                           static_cast<uint8_t>(flashIdLow >> 16), static_cast<uint8_t>(flashIdLow >> 24)};
    const FlashPart* part = findPartAnyForm(maker, id);
    return part != nullptr && part->form == form ? part : nullptr;
}

}  // namespace quartz
