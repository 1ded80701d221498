// The stand-in library's table of flash parts: who it knows and by which request form.
#pragma once

#include <cstdint>

namespace quartz {

// Request forms of the timing lookup (byte 0 of the request buffer).
inline constexpr uint8_t kFirstForm = '9';
inline constexpr uint8_t kSecondForm = '7';

// Offsets in the 159-byte timing record.
inline constexpr int kNameSize = 128;        // bytes 0-127: the part name
inline constexpr int kMatchMaker = 136;      // match data: maker, then the ID bytes
inline constexpr int kMatchId = 137;
inline constexpr int kTimingStart = 145;     // bytes 145-157: the timing values
inline constexpr int kTimingSize = 13;

struct FlashPart {
    const char* name;
    uint8_t maker;
    uint8_t id[4];                 // flash ID bytes 0-3
    uint8_t form;                  // the one request form that finds the part
    uint8_t timing[kTimingSize];   // record bytes 145-157
};

// The part for maker and ID bytes 0-3 under a request form; nullptr when unknown.
const FlashPart* findPart(uint8_t maker, uint32_t flashIdLow, uint8_t form);
// The part for maker and ID bytes 0-3 under any form; nullptr when unknown.
const FlashPart* findPartAnyForm(uint8_t maker, const uint8_t* flashId);

}  // namespace quartz
