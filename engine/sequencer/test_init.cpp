// The first two steps of a test run: is this a finished device of the supported controller that
// matches the parameter file, and does its flash have the expected size and count.
#include <cctype>
#include <cstring>
#include <mutex>

#include "records/globals.h"
#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/partition_modes.h"
#include "device/standard_commands.h"
#include "device/vendor_commands.h"
#include "engine/sequencer/cluster_size.h"
#include "engine/sequencer/on_start_a.h"
#include "platform/storage/storage.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "records/build_info.h"

namespace {

constexpr uint8_t kTargetModes[] = {0xFF, 0x03, 0x04, 0x07, 0x08, 0x0A, 0x0C, 0x0E, 0x0F, 0x15, 0x1A, 0};

// Every slot's first step upper-cases the shared volume labels while other slots may read them:
// the first slot changes them under the lock, the later ones find nothing left to change.
void upperCase(std::string& text) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    for (char& c : text) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (c != upper) c = upper;
    }
}

uint32_t driveTypeOf(uint8_t letter) {
    auto id = plat::storage::backend().identity(static_cast<char>(letter));
    return id ? id->driveType : plat::storage::kDriveNoRootDir;
}

}  // namespace

int COnStart_A::TestInit() {
    plat::debugOut("** COnStart_A::TestInit");
    Slot->TestItem = TEST_ITEM_INITIATION;
    DriveLetter = Slot->DriveLetters[0];
    TargetMode = Options.Mode;
    UpperCaseVolumeLabels();

    // A drive that answers no INQUIRY cannot be told from a burner, and no host could use it.
    const int firmware = IsBurnerFirmware(PhysicalDriveFlag, DriveLetter);
    if (firmware == 0) return FailWith(3024, 2);
    if (firmware == kBurnerInquiryFailed) return FailWith(3177, 2);
    if (CheckFlashTypeBytes(PhysicalDriveFlag, QcFlag, DriveLetter, ParameterData.FC1, ParameterData.FC2) != 0)
        return FailWith(3013, 3);
    if (CheckInfoPage(PhysicalDriveFlag, DriveLetter, 10) != 0) return FailWith(3013, 4);
    if (OrderLunLetters() != 0) return 5;
    DriveLetter = Slot->DriveLetters[0];
    if (!QcFlag && IsSampleDevice(PhysicalDriveFlag, DriveLetter) == 0) return FailWith(3011, 6);
    if (PhysicalDriveFlag == 0 && WaitDeviceReady(DriveLetter) != 0) return 8;
    if (ReadDevicePages(PhysicalDriveFlag, DriveLetter, 1) != 0) return 9;
    if (CheckFirmwareDate() != 0) return 10;
    if (IsByteInList(TargetMode, kTargetModes) != 0) return FailWith(3022, 11);
    if (GetModeDescriptor(DeviceMode, &ModeDescriptor) != 0) return FailWith(3022, 12);
    if (int r = CheckFingerPrintSetting()) return r;
    if (int r = RecordDriveTypes()) return r;
    ReadSerialText();
    UnitSectors = 2048;
    if (Slot->UnitSize > 2048) {
        UnitSectors = Slot->UnitSize;
        plat::debugOut("Flash Unitsize=%d sectors", UnitSectors);
    }
    uint32_t blocks = 0;
    uint16_t blockSize = 0;
    // A failed capacity read gives the error the read/write test's capacity read gives.
    if (NT_GetCapacity(DriveLetter, &blocks, &blockSize) != 0) return FailWith(3175, 2);
    SectorsPerBlock = blockSize / 512;
    if (!QCBuild && ClusterSize == 0) ClusterSize = DefaultClusterSize(Slot->InfoPage);
    return 0;
}

void CSequencerSlot::UpperCaseVolumeLabels() {
    upperCase(ParameterData.VolumeLabel);
    upperCase(ParameterData.PrivacyVolumeLabel);
}

int COnStart_A::CheckFingerPrintSetting() {
    if (FingerPrintSensor == 255) return 0;
    const uint8_t* firmware = Slot->FirmwareInfo;
    bool firmwareKnowsIt = firmware[0] > 1 || (firmware[0] == 1 && firmware[1] >= 9);
    if (!firmwareKnowsIt || !HasCdRomFirst(TargetMode)) return FailWith(3040, 13);
    if (!QcFlag) return 0;
    if (Slot->InfoBuffer[278] != 0xFD || Slot->InfoBuffer[279] != static_cast<uint8_t>(FingerPrintSensor))
        return FailWith(3041, 12);
    if (NT_SwitchToSecurity(DriveLetter) != 0) return FailWith(3184, 13);
    plat::sleepMs(500);
    return 0;
}

int CSequencerSlot::RecordDriveTypes(int result) {
    for (int k = 0; k < Slot->LetterCount; ++k) {
        uint32_t type = driveTypeOf(Slot->DriveLetters[k]);
        if (type != plat::storage::kDriveRemovable && type != plat::storage::kDriveCdRom &&
            type != plat::storage::kDriveFixed)
            return FailWith(3177, result);
        Slot->DriveTypes[k] = static_cast<uint8_t>(type);
    }
    return 0;
}

void CSequencerSlot::ReadSerialText() {
    Slot->SerialText.clear();
    if (!QcFlag || Slot->InfoBuffer[16] == 0) return;
    char serial[kSerialTextSize];
    DecodeSerialText(Slot->InfoBuffer, serial, sizeof serial);
    Slot->SerialText = serial;
}

int CSequencerSlot::TestCheckFlash(const char* debugLine) {
    plat::debugOut("%s", debugLine);
    Slot->TestItem = TEST_ITEM_CHECK_FLASH;
    const TFlashDetail& flash = Slot->FlashDetail;
    if (ParameterData.FlashSize != 0 && ParameterData.FlashSize != flash.ChipSizeMB) return FailWith(3050, 1);
    if (ParameterData.FlashPieces != 0 && ParameterData.FlashPieces != flash.ChipEnables) return FailWith(3051, 2);
    return 0;
}

int CSequencerSlot::OrderLunLetters() {
    uint8_t order[9] = {};
    bool claimed[9] = {};
    uint8_t block[528];
    for (int k = 0; k < Slot->LetterCount; ++k) {
        uint8_t letter = Slot->DriveLetters[k];
        if (NT_ReadInfoBlock_All(PhysicalDriveFlag, letter, nullptr, block) != 0) return FailWith(3033, 1);
        if (std::memcmp(block + 196, "TaRnEx", 6) != 0) return FailWith(3033, 2);
        uint8_t lun = block[385];
        // Every LUN of the device must be claimed by exactly one letter: a gap would leave a slot
        // letter of 0 that later commands would be sent to.
        if (lun >= Slot->LetterCount || claimed[lun]) return FailWith(3033, 3);
        claimed[lun] = true;
        order[lun] = letter;
    }
    std::memset(Slot->DriveLetters, 0xFF, sizeof Slot->DriveLetters);
    std::memcpy(Slot->DriveLetters, order, Slot->LetterCount);
    return 0;
}

int CSequencerSlot::WaitDeviceReady(uint8_t letter) {
    uint8_t sense[128];
    int result = 0;
    for (int tries = 0; tries < 50; ++tries) {
        std::memset(sense, 0xFF, sizeof sense);
        result = NT_TestUnitReady(letter, sense);
        if (result != 0) plat::sleepMs(10);
        if (result == 0 && sense[2] == 0 && sense[12] == 0) break;
    }
    if (sense[2] == 2) return FailWith(3014, 1);
    // A drive that never answered at all is not there: it must not pass as ready.
    if (sense[2] == 6 || result > 0) return FailWith(3015, 2);
    return 0;
}

int CSequencerSlot::CheckFirmwareDate() {
    const uint8_t year = Slot->FirmwareInfo[3], month = Slot->FirmwareInfo[4], day = Slot->FirmwareInfo[5];
    bool later = year != 9 ? year > 9 : month != 12 ? month > 12 : day > 31;
    if (!later) return 0;
    switch (BuildInfo.CustomerCode) {
        case 0: case 0x83: case 0x90: case 0xB4: SetError(3005); break;
        default: SetError(3010); break;
    }
    return 1;
}
