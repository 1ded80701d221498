// The read/write step of a LUN of a domain drive.
#include <cstring>

#include "device/standard_commands.h"
#include "engine/domain/on_start.h"
#include "engine/domain/physical_drive.h"
#include "engine/domain/sector_test.h"
#include "platform/storage/storage.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

constexpr int kReadyTries = 20;
constexpr uint32_t kReadyPauseMs = 10;
constexpr uint32_t kCapacityRetryPauseMs = 100;
constexpr uint32_t kSenseBufferLength = 128;
constexpr uint8_t kSenseNotReady = 2;
constexpr uint8_t kSenseUnitAttention = 6;

}  // namespace

int COnStart::TestReadWrite(uint8_t lun) {
    // A lun of 8 or more has no entry in the tables, so its letter is 0 for the trace and the step
    // fails before DriveTypes is indexed.
    const uint8_t letter = lun < 8 ? Slot->DriveLetters[lun] : 0;
    plat::debugOut("** COnStart_A::TestReadWrite (%c:)", letter);
    Slot->TestItem = TEST_ITEM_FLASH_READWRITE;
    if (lun >= 8) return FailWith(3176, 1);
    const uint8_t type = Slot->DriveTypes[lun];

    uint8_t sense[kSenseBufferLength];
    // Ends early once sense[2] is zero; twenty tries pause nineteen times, about 190 ms in all.
    // Clearing the buffer first keeps one try's sense from being taken for the next one's.
    for (int tries = 0; tries < kReadyTries; ++tries) {
        if (tries != 0) plat::sleepMs(kReadyPauseMs);
        std::memset(sense, 0, sizeof sense);
        NT_TestUnitReady(letter, sense);
        if (sense[2] == 0) break;
    }
    // Judges the last try only. Values other than 2 and 6 go on to the capacity query.
    if (sense[2] == kSenseNotReady) return FailWith(3014, 2);
    if (sense[2] == kSenseUnitAttention) return FailWith(3015, 3);

    uint32_t blocks = 0;
    uint16_t blockLength = 0;
    if (NT_GetCapacity(letter, &blocks, &blockLength) != 0) {
        NT_TestUnitReady(letter, sense);
        plat::sleepMs(kCapacityRetryPauseMs);
        if (NT_GetCapacity(letter, &blocks, &blockLength) != 0) return FailWith(3175, 1);
    }
    // 64-bit: a drive of 32 GB or more would wrap the 64/125 scaling.
    uint64_t sectors = uint64_t{blockLength / 512u} * blocks;
    // For example, 125000 sectors become 64000.
    if (PhysicalDriveLayout(Layout.Mode)) sectors = sectors * 64 / 125;
    if (type == 0) return FailWith(3176, 1);
    if (sectors == 0) return FailWith(3175, 1);
    // A CD-ROM passes on a non-zero capacity alone, without the sector test.
    if (type == plat::storage::kDriveCdRom) return 0;
    return SectorTestTwice(*Slot, letter, static_cast<uint32_t>(sectors), QcFlag, 0, QcReadWriteTimes, kReadyPauseMs,
                           &SectorsPerBlock);
}
