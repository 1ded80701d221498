/*
 * Holds the small steps the sector tests call: error reporting, a bounded wait for the drive, and
 * thread-local buffers, which each worker thread has to itself and so uses without a lock.
 */
#include "engine/read_write/sector_test_steps.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "device/standard_commands.h"
#include "platform/sys/clock.h"

namespace sector_test {

namespace {

constexpr int kReadyTries = 22;
constexpr uint32_t kReadyPauseMs = 10;

struct KeptBuffer {
    std::unique_ptr<uint8_t[]> data;
    size_t bytes = 0;
};

thread_local std::vector<KeptBuffer> keptBuffers;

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
        // A drive that leaves the sense data untouched keeps 0xFF in byte 2, which counts neither
        // as ready (0) nor as no medium (2), so the wait ends in 3015.
        std::memset(sense, 0xFF, sizeof sense);
        if (NT_TestUnitReady(letter, sense) == 0 && sense[2] == 0) return 0;
        if (tries + 1 < kReadyTries) plat::sleepMs(kReadyPauseMs);
    }
    return sense[2] == 2 ? fail(errCode, 3014, 2) : fail(errCode, 3015, 3);
}

uint8_t* workerBuffer(size_t index, size_t bytes) {
    if (keptBuffers.size() <= index) keptBuffers.resize(index + 1);
    KeptBuffer& kept = keptBuffers[index];
    if (kept.bytes < bytes) {
        // Growing drops the old contents and ends the life of pointers given out earlier for this
        // index. A failed allocation sets the size to 0, so the next call tries again.
        kept.data.reset(new (std::nothrow) uint8_t[bytes]);
        kept.bytes = kept.data ? bytes : 0;
    }
    return kept.data.get();
}

}  // namespace sector_test
