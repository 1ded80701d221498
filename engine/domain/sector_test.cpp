/*
 * Runs read_write over a drive's sectors, with one lambda serving both attempts so that the retry
 * repeats the whole test with identical arguments.
 */
#include "engine/domain/sector_test.h"

#include "device/standard_commands.h"
#include "engine/read_write/read_write_test.h"
#include "platform/sys/clock.h"

namespace {

constexpr uint32_t kRetryPauseMs = 1000;

}  // namespace

int SectorTestTwice(TSlotData& slot, uint8_t letter, uint32_t sectors, uint8_t qcFlag, uint8_t transferMode,
                    int32_t qcTimes, uint32_t firstPauseMs, uint32_t* sectorsPerBlock) {
    // Filled by both REQUEST SENSE calls but never examined; only read_write's result decides the
    // outcome.
    uint8_t sense[512];
    auto run = [&] {
        return read_write(letter, sectors, qcFlag, transferMode, slot.ChipSizeMB, qcTimes, &slot.ErrCode,
                          sectorsPerBlock);
    };
    NT_RequestSense(letter, sense);
    if (firstPauseMs != 0) plat::sleepMs(firstPauseMs);
    if (run() == 0) return 0;
    NT_RequestSense(letter, sense);
    plat::sleepMs(kRetryPauseMs);
    return run() == 0 ? 0 : 2;
}
