/*
 * Looks up a part by maker, low ID word and the request's form byte, then overwrites the start of
 * that same request with a freshly built record.
 */
#include <cstring>
#include <type_traits>

#include "lut/export.h"
#include "lut/flash_parts.h"
#include "lut/quartz_lut.h"

using namespace quartz;

QUARTZ_LUT_EXPORT int32_t DllGetTiming(uint8_t, uint8_t maker, uint16_t, uint32_t flashIdLow,
                                       uint32_t flashIdHigh, uint8_t* request) {
    if (request == nullptr) return 2;
    const FlashPart* part = findPart(maker, flashIdLow, request[0]);
    if (part == nullptr) return 1;
    uint8_t record[QUARTZ_LUT_RECORD_SIZE] = {};
    // At most kNameSize - 1 characters are copied, so a longer name is cut.
    std::strncpy(reinterpret_cast<char*>(record), part->name, kNameSize - 1);
    record[kMatchMaker] = maker;
    // Both ID words go in lowest byte first: 0x04030201 becomes 01 02 03 04.
    for (int i = 0; i < 4; ++i) {
        record[kMatchId + i] = static_cast<uint8_t>(flashIdLow >> (8 * i));
        record[kMatchId + 4 + i] = static_cast<uint8_t>(flashIdHigh >> (8 * i));
    }
    std::memcpy(record + kTimingStart, part->timing, kTimingSize);
    std::memcpy(request, record, sizeof record);
    return 0;
}

static_assert(std::is_same_v<decltype(&DllGetTiming), DllGetTimingFunction>);
