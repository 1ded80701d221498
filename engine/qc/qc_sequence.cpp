// The QC sequence after the first test steps: a finished drive is checked against the parameter
// file without writing its content: build family and mode, LUN layout, customer data, layout
// markers, hidden image, and per LUN its read/write test, image or folder and volumes.
#include "records/globals.h"
#include "device/page_checks.h"
#include "device/protocol.h"
#include "device/volume_lock.h"
#include "engine/sequencer/customer_info.h"
#include "engine/sequencer/lun_settings.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/production/partition_sizes.h"
#include "media/image_compare.h"
#include "platform/sys/debug.h"
#include "platform/volume/volume.h"

namespace {

constexpr uint8_t kReadModePlain = 1;

enum class LunKind { kPublicDisk, kPrivateDisk, kFloppy, kCdRom, kUnknown };

LunKind kindOf(uint16_t key) {
    switch (key) {
    case 0x0300: case 0x0F00: case 0x0701: case 0x0C01: case 0x0800: case 0x1A00: return LunKind::kPublicDisk;
    case 0x0400: case 0x0700: case 0x0A00: case 0x0C00: case 0x0E01: case 0x1501: return LunKind::kPrivateDisk;
    case 0x0401: case 0x0A01: return LunKind::kFloppy;
    case 0x0E00: case 0x1500: return LunKind::kCdRom;
    default: return LunKind::kUnknown;
    }
}

// The image, or the folder and the volumes, of the LUN settings in force. Nothing here writes to
// the drive, so the folder compare and the volume checks read the letter's FAT once.
int checkContent(COnStart_A& s, uint8_t letter) {
    const plat::volume::KeptFats keptFats;
    if (!s.LunImage.empty()) return s.TestCompareImage(letter, s.LunImage, 2);
    if (!s.LunFolder.empty()) {
        if (int r = s.TestCompareFolder(letter, s.LunFolder)) return r;
    }
    return s.TestCapacity(letter);
}

int checkDisk(COnStart_A& s, uint8_t k, uint8_t letter, LunSettings settings) {
    if (s.Slot->DriveTypes[k] != 2) return s.FailWith(3209, 8);
    FillLunSettings(s, settings);
    if (s.ModeDescriptor.SkipLunTest[k] == 0) {
        if (int r = s.TestReadWrite(k)) return r;
    }
    return checkContent(s, letter);
}

// The private settings inside the secure area, opened with the drive password and closed again
// on every way out, so that a failed drive never leaves QC in its secure area.
int checkSecureArea(COnStart_A& s, uint8_t k, uint8_t letter) {
    FillLunSettings(s, LunSettings::kPrivate);
    if (s.DevPasswordControl(letter, 1, 0) != 0) return s.FailWith(3191, 9);
    int r = s.TestReadWrite(k);
    if (r == 0) r = checkContent(s, letter);
    const bool closed = s.DevPasswordControl(letter, 0, 0) == 0;
    if (r != 0) return r;
    return closed ? 0 : s.FailWith(3190, 10);
}

int checkLun(COnStart_A& s, uint8_t k) {
    const uint8_t letter = s.Slot->DriveLetters[k];
    const uint16_t key = static_cast<uint16_t>(s.DeviceMode << 8 | k);
    const TParameterData& p = ParameterData;
    switch (kindOf(key)) {
    case LunKind::kCdRom:
        if (s.Slot->DriveTypes[k] != 5) return s.FailWith(3209, 7);
        return p.CdromImage.empty() ? 0 : s.TestCompareImage(letter, p.CdromImage, 0);
    case LunKind::kFloppy:
        if (GetDriveMediaClass(letter) != 0) return s.FailWith(3209, 6);
        return p.FddImage.empty() ? 0 : s.TestCompareImage(letter, p.FddImage, 1);
    case LunKind::kPublicDisk:
    case LunKind::kPrivateDisk:
        if (int r = checkDisk(s, k, letter,
                              kindOf(key) == LunKind::kPublicDisk ? LunSettings::kPublic : LunSettings::kPrivate))
            return r;
        return key == 0x0800 || key == 0x1A00 ? checkSecureArea(s, k, letter) : 0;
    case LunKind::kUnknown:
        break;
    }
    return s.FailWith(3022, 11);
}

}  // namespace

int COnStart_A::DoQCTest(plat::RecursiveLock*) {
    using namespace proto::info;
    Slot->TestItem = TEST_ITEM_NONE;
    if ((Slot->InfoBuffer[141] >> 4) != (BuildInfo.VersionPatch >> 4)) return FailWith(3009, 248);
    if (Options.Mode != Slot->InfoBuffer[kMode]) return FailWith(3052, 1);
    if (Slot->LetterCount != ModeDescriptor.LunCount) return FailWith(3178, 2);
    if (CheckLunDriveTypes(Slot->LetterCount, Slot->DriveLetters, ModeDescriptor.LunTypes) != 0)
        return FailWith(3177, 3);
    const uint8_t channel = Slot->DriveLetters[0];
    if (int r = TestCheckCustomerInfo(channel)) return r;
    if (int r = TestCheckDomain(channel)) return r;
    Slot->TestItem = TEST_ITEM_NONE;
    if (!ParameterData.HiddenSource.empty()) {
        if (ParameterData.TestOptions.HiddenSectors == 0) return FailWith(3089, 4);
        // Production wrote the image this far into the hidden area at the end of the flash.
        const uint32_t start = Slot->FlashCapacity - Options.HiddenSectors + kHiddenImageOffset;
        if (compareFileToDevSectors(static_cast<char>(channel), ParameterData.HiddenSource.c_str(), kReadModePlain,
                                    start, &Slot->ErrCode) != 0)
            return 5;
    }
    for (uint8_t k = 0; k < Slot->LetterCount; ++k) {
        Slot->TestItem = TEST_ITEM_NONE;
        if (int r = checkLun(*this, k)) return r;
    }
    return 0;
}

int COnStart_A::TestCheckCustomerInfo(uint8_t) {
    plat::debugOut("** COnStart_A::TestCheckCustomerInfo");
    Slot->TestItem = TEST_ITEM_CHECK_CUSTOMER_DATA;
    return CheckCustomerInfo(1, Slot->IcId, DeviceMode, QcFlag, Slot->InfoPage, Slot->InfoBuffer,
                             &ParameterData.CustomerInfo, &Slot->ErrCode) != 0
               ? 1
               : 0;
}
