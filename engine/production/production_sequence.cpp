// The production sequence after the first test steps: does the drive's layout fit the parameter
// file, the sizes of its areas, the password and size reset, the read/write test of every data
// LUN, the content, and the INFO page that makes the drive what the file describes.
#include <cstdio>
#include <cstring>

#include "records/globals.h"
#include "device/byte_order.h"
#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/partition_modes.h"
#include "device/protocol.h"
#include "device/standard_commands.h"
#include "device/vendor_commands.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/production/partition_sizes.h"
#include "engine/preformat/preformat.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

constexpr uint8_t kCdRom = 5;

bool hasPendingPreformat(const uint8_t* info) {
    using namespace proto::info;
    return info[kPreformatMarker] == 'T' && info[kPreformatMarker + 1] == 'R' && big32(info + kHiddenSize) != 0;
}

// A drive that must be preformatted again goes back to mode 3 when it has no password.
void backToModeThree(uint8_t letter) {
    uint8_t status[kDiskStatusLength];
    std::memset(status, 0xFF, sizeof status);
    if (NT_GetDiskStatus(letter, proto::kDiskStatusRead, 0, status) == 0 && status[0] == proto::kPasswordNone)
        NT_SetInfoModeByte(letter, 3);
}

uint8_t readStatus(uint8_t letter, int& result) {
    uint8_t status[kDiskStatusLength];
    std::memset(status, 0xFF, sizeof status);
    result = NT_GetDiskStatus(letter, proto::kDiskStatusRead, 0, status);
    return status[0];
}

}  // namespace

int COnStart_A::DoMPTest(plat::RecursiveLock* serialLock, plat::RecursiveLock*) {
    Slot->TestItem = TEST_ITEM_NONE;
    CheckDieEntries(Slot);
    if (Slot->LetterCount != ModeDescriptor.LunCount) return FailWith(3178, 1);
    if (CheckLunDriveTypes(Slot->LetterCount, Slot->DriveLetters, ModeDescriptor.LunTypes) != 0)
        return FailWith(3177, 2);
    if (hasPendingPreformat(Slot->InfoBuffer)) {
        backToModeThree(DriveLetter);
        return FailWith(3025, 3);
    }
    if (CheckModeCompatible(DeviceMode, TargetMode) != 0) {
        backToModeThree(DriveLetter);
        return FailWith(3025, 4);
    }
    if (ComputePartitionSizes() != 0) return 5;
    if (DevCheckReset() != 0) return 6;
    uint8_t sense[kSenseDataLength];
    NT_RequestSense(DriveLetter, sense);
    for (uint8_t k = 0; k < Slot->LetterCount; ++k) {
        if (ModeDescriptor.LunTypes[k] == kCdRom || ModeDescriptor.SkipLunTest[k] == 1) continue;
        if (int r = TestReadWrite(k)) return r;
    }
    if (int r = TestBuildDeviceDrive()) return r;
    Slot->TestItem = TEST_ITEM_NONE;
    // The build left the secure area open with the drive password; a secure drive leaves
    // production without one.
    if (IsSecureMode(DeviceMode)) {
        if (DevPasswordControl(DriveLetter, 0, 0) != 0) return FailWith(3190, 7);
        plat::sleepMs(100);
    }
    if (DevDoWriteInfo(DriveLetter, serialLock, ParameterData.ParameterFilePath, 15) != 0) return 8;
    return 0;
}

int COnStart_A::DevCheckReset() {
    const uint8_t letter = Slot->DriveLetters[HasCdRomFirst(DeviceMode) ? 1 : 0];
    int result = 0;
    uint8_t state = readStatus(letter, result);
    if (result != 0) return FailWith(3189, 3);
    if (state == proto::kPasswordOpen) return FailWith(3187, 4);
    if (state == proto::kPasswordClosed) {
        char line[96];
        std::snprintf(line, sizeof line, "COnStart_A::DevCheckReset->Mode %d Device has password, clear it", DeviceMode);
        plat::debugOut("%s", line);
        if (DevPasswordControl(letter, 2, 0) != 0) {
            plat::debugOut("ERR: COnStart_A::DevCheckRese, Clear PW fail");
            return FailWith(3190, 5);
        }
        plat::sleepMs(200);
        state = readStatus(letter, result);
        if (result != 0) return FailWith(3189, 6);
        if (state != proto::kPasswordNone) return FailWith(3190, 7);
        plat::debugOut("%s OK", line);
    }
    if (!HasFirstAreaMarker(DeviceMode) || IsImagePairMode(DeviceMode)) return 0;
    uint32_t size = 0;
    switch (TargetMode) {
    case 3: case 4: case 10: case 15:
        size = Slot->FlashCapacity - UnitSectors - Options.HiddenSectors;
        break;
    case 7: case 8: case 12: case 21: case 26:
        size = Options.PartitionBoundarySectors;
        break;
    default:
        break;
    }
    if (size == 0) return 0;
    plat::debugOut("COnStart_A::DevCheckReset, configure partition size = 0x%X", size);
    if (DevPasswordControl(letter, 4, size) != 0) {
        plat::debugOut("ERR: COnStart_A::DevCheckReset, configure partition size fail");
        // The size the controller was to keep is not configured: the configure-size error.
        return FailWith(3080, 8);
    }
    plat::sleepMs(100);
    return 0;
}
