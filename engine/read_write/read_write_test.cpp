// The read/write step of a LUN.
#include <cstring>

#include "records/globals.h"
#include "device/info_pages.h"
#include "device/standard_commands.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/read_write/read_write_test.h"
#include "platform/ini/ini.h"
#include "platform/storage/storage.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "records/build_info.h"

namespace {

constexpr int kReadyTries = 20;
constexpr int kCapacityTries = 20;
constexpr uint32_t kPauseMs = 10;
constexpr uint32_t kRetryPauseMs = 1000;
constexpr uint32_t kSenseBufferLength = 128;
constexpr uint8_t kNoTestMark = 0xBC;  // info byte 311: the firmware asks for no sector test

}  // namespace

// Brings the LUN from "ready" through plausible capacity to the sector test. Outside QC the INFO
// page is updated in between. The test also fills SectorsPerBlock, which the QC checks of the boot
// sector and file system use.
int COnStart_A::TestReadWrite(uint8_t lun) {
    Slot->TestItem = TEST_ITEM_FLASH_READWRITE;
    // The LUN indexes the slot's drive tables, so it is checked first.
    if (lun > 7) return FailWith(3002, 1);
    const uint8_t letter = Slot->DriveLetters[lun];
    const uint8_t type = Slot->DriveTypes[lun];
    plat::debugOut("** COnStart_A::TestReadWrite (%c:)", letter);

    uint8_t sense[kSenseBufferLength];
    bool ready = false;
    for (int tries = 0; tries < kReadyTries && !ready; ++tries) {
        // Filled with a value that is not 0, so a call that leaves the buffer untouched cannot
        // pass for sense key 0.
        std::memset(sense, 0xFF, sizeof sense);
        ready = NT_TestUnitReady(letter, sense) == 0 && sense[2] == 0;
        if (!ready && tries + 1 < kReadyTries) plat::sleepMs(kPauseMs);
    }
    if (!ready) {
        // Sense key 2 is "not ready" and 6 is "unit attention"; the last try's key picks the
        // error.
        if (sense[2] == 2) return FailWith(3014, 2);
        return FailWith(3015, sense[2] == 6 ? 3 : 4);
    }

    uint32_t blocks = 0;
    uint16_t blockLength = 0;
    int read = 1;
    for (int tries = 0; tries < kCapacityTries && read != 0; ++tries) {
        read = NT_GetCapacity(letter, &blocks, &blockLength);
        if (read != 0) {
            NT_TestUnitReady(letter, sense);
            plat::sleepMs(kPauseMs);
        }
    }
    if (read != 0) return FailWith(3175, 5);
    // Counted in 512-byte sectors: 1000 blocks of 2048 bytes make 4000. A block length below 512
    // gives 0 and is rejected below.
    const uint64_t capacity = uint64_t(blocks) * (blockLength / 512);
    if (capacity > Slot->FlashCapacity) return FailWith(3175, 6);
    if (type == 0) return FailWith(3176, 7);
    if (capacity == 0) return FailWith(3175, 8);
    // A CD-ROM leaves only after its capacity has been checked; it gets no INFO update and no
    // write test.
    if (type == plat::storage::kDriveCdRom) return 0;

    NT_RequestSense(letter, sense);
    plat::sleepMs(kPauseMs);
    const std::string& path = ParameterData.ParameterFilePath;
    // Either condition skips the INFO page update as well as the sector test.
    if (plat::ini::readInt(path, "Configuration", "TestReadWrite", 1) == 0 || Slot->InfoBuffer[311] == kNoTestMark)
        return 0;

    if (!QcFlag) {
        uint8_t page[kInfoPageLength];
        // A failed INFO page read or write gives the error that page's read and write give elsewhere.
        if (NT_ReadInfoBlock(letter, proto::kPageInfo, page) != 0) return FailWith(3034, 7);
        if (page[proto::info::kMode] == 0xFF) page[proto::info::kMode] = 3;
        if (UpdateInfoTiming(page, letter, path, ReportFiles.SerialNumberFile) != 0) return 1;
        if (NT_WriteInfoBlock(letter, page) != 0) return FailWith(3036, 6);
    }

    const auto sectorTest = QCBuild ? ReadWriteHeadTail : ReadWriteDieBoundary;
    // The production build reads the percentage setting before its test; the test is the same
    // whatever it says.
    if (!QCBuild) plat::ini::readInt(path, "Misc", "ReadWrite Percentage", -1);
    auto run = [&] {
        return sectorTest(letter, static_cast<uint32_t>(capacity), QcFlag, 0, Slot->FlashDetail.ChipSizeMB,
                          QcReadWriteTimes, &Slot->ErrCode, Slot, &SectorsPerBlock);
    };
    if (run() == 0) return 0;
    NT_RequestSense(letter, sense);
    plat::sleepMs(kRetryPauseMs);
    // One retry after a second's pause decides. The result is 17 whichever check failed; the error
    // id goes to the slot through the pointer.
    return run() == 0 ? 0 : 17;
}
