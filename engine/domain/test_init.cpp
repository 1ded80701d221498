// The first step of a domain drive's test run: is this a finished drive of the supported
// controller whose pages, record and layout agree with the parameter file, and what are its
// blocks.
#include <cstring>

#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/partition_modes.h"
#include "device/security_commands.h"
#include "device/standard_commands.h"
#include "engine/domain/domain_translation.h"
#include "engine/domain/on_start.h"
#include "platform/sys/debug.h"
#include "records/globals.h"

namespace {

constexpr uint8_t kLayoutModes[] = {0xFF, 3, 7, 8, 21, 25, 0};
constexpr uint8_t kInfoPageKind = 11;
constexpr uint32_t kRestOfDrive = 999999999;
constexpr uint32_t kPublicReserve = 2048;  // sectors of domain 1 that its public part leaves
constexpr uint32_t kSecInfoLength = 65;

bool layoutWithPublicPart(uint8_t mode) { return mode == 8; }
bool layoutRoundedUpInQc(uint8_t mode) { return mode == 7 || mode == 8 || mode == 21 || mode == 25; }

bool aesSettingsAgree() {
    return ParameterData.AesMode == 0 ? ParameterData.AesEnable == 0xFF : ParameterData.AesEnable != 0xFF;
}

uint32_t roundDown(uint32_t value, uint32_t unit) { return value / unit * unit; }

uint32_t roundUp(uint32_t value, uint32_t unit) { return static_cast<uint32_t>((uint64_t{value} + unit - 1) / unit * unit); }

}  // namespace

int COnStart::TestInit() {
    plat::debugOut("** COnStart::TestInit");
    Slot->TestItem = TEST_ITEM_INITIATION;
    DriveLetter = Slot->DriveLetters[0];
    CSequencerSlot::UpperCaseVolumeLabels();

    const uint8_t selector = PhysicalDriveFlag;
    // A drive that answers no INQUIRY cannot be told from a burner, and no host could use it.
    const int firmware = IsBurnerFirmware(selector, DriveLetter);
    if (firmware == 0) return FailWith(3024, 2);
    if (firmware == kBurnerInquiryFailed) return FailWith(3177, 2);
    if (CheckFlashTypeBytes(selector, QcFlag, DriveLetter, ParameterData.FC1, ParameterData.FC2) != 0)
        return FailWith(3013, 3);
    if (CheckInfoPage(selector, DriveLetter, kInfoPageKind) != 0) return FailWith(3013, 4);
    if (OrderLunLetters() != 0) return 5;
    DriveLetter = Slot->DriveLetters[0];
    if (!QcFlag && IsSampleDevice(selector, DriveLetter) == 0) return FailWith(3011, 6);
    if (selector == 0) {
        uint8_t luns[kSecInfoLength] = {};
        if (NT_SecReadInfo(DriveLetter, luns) != 0 || luns[0] != Slot->LetterCount) return FailWith(3178, 7);
        if (int r = Shared.RecordDriveTypes(8)) return r;
    }
    if (ReadDevicePages(selector, DriveLetter, 1) != 0) return 10;
    if (CheckFirmwareDate() != 0) return 10;
    if (IsByteInList(Layout.Mode, kLayoutModes) != 0) return FailWith(3022, 11);
    if (!aesSettingsAgree()) return FailWith(3200, 7);
    if (!QcFlag) {
        const TDomainDevice device{DeviceCapacity, UnitSectors, ConfigSignature, DebugFlag};
        if (DevTranslateU3Cfg2MatTable(device, Layout, &ConfigTable, ParameterData.SecurityFlags,
                                       ParameterData.NumberRetries) != 0)
            return FailWith(3201, 9);
    }
    Shared.ReadSerialText();
    if (int r = FitPublicPart()) return r;
    uint32_t blocks = 0;
    uint16_t blockSize = 0;
    if (NT_GetCapacity(DriveLetter, &blocks, &blockSize) != 0) return 2;
    BlockCount = blocks;
    BlockSize = blockSize;
    SectorsPerBlock = BlockSize / 512;
    return 0;
}

// The public part of layout mode 8 (size 2 of the slot's layout): "the rest of the drive" becomes
// domain 1 less a reserve, and the size is a whole number of flash units. It must leave a private
// part in domain 1: the formatter starts the public part at S[1] - P.
int COnStart::FitPublicPart() {
    uint32_t& size = Layout.DomainSectors[2];
    if (layoutWithPublicPart(Layout.Mode)) {
        if (size == kRestOfDrive) size = (QcFlag ? OuterSectors : ConfigTable.DomainSizes[1]) - kPublicReserve;
        size = roundDown(size, UnitSectors);
        if (size < UnitSectors) size = UnitSectors;
        if (!QcFlag && size >= ConfigTable.DomainSizes[1]) return FailWith(3201, 9);
    }
    if (QcFlag && layoutRoundedUpInQc(Layout.Mode)) size = roundUp(size, UnitSectors);
    return 0;
}
