#include "engine/read_write/sector_test_steps.h"

#include <cstring>

#include "device/standard_commands.h"
#include "platform/sys/clock.h"

namespace sector_test {

namespace {

constexpr int kReadyTries = 22;
constexpr uint32_t kReadyPauseMs = 10;

}  // namespace

void fillWithWord(uint8_t* buffer, size_t bytes, uint32_t word) {
    for (size_t i = 0; i + 4 <= bytes; i += 4) std::memcpy(buffer + i, &word, 4);
}

int fail(uint16_t* errCode, uint16_t code, int result) {
    *errCode = code;
    return result;
}

int waitReady(uint8_t letter, uint16_t* errCode) {
    uint8_t sense[kSenseDataLength];
    for (int tries = 0; tries < kReadyTries; ++tries) {
        std::memset(sense, 0xFF, sizeof sense);
        if (NT_TestUnitReady(letter, sense) == 0 && sense[2] == 0) return 0;
        if (tries + 1 < kReadyTries) plat::sleepMs(kReadyPauseMs);
    }
    return sense[2] == 2 ? fail(errCode, 3014, 2) : fail(errCode, 3015, 3);
}

}  // namespace sector_test
