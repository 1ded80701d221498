// The QC sequence of a domain drive: build family, secure-area password, customer data, the
// domain report, the hidden image, every LUN's content and volume, the write protection, the RSA
// function and the customer file of the keyed security sectors.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "device/protocol.h"
#include "device/security_sequences.h"
#include "device/volume_lock.h"
#include "engine/domain/customize_file.h"
#include "engine/domain/on_start.h"
#include "engine/sequencer/customer_info.h"
#include "engine/sequencer/lun_settings.h"
#include "engine/sequencer/on_start_a.h"
#include "media/image_compare.h"
#include "platform/ini/ini.h"
#include "platform/sys/debug.h"
#include "records/globals.h"

namespace {

constexpr uint8_t kDriveRemovable = 2;
constexpr uint8_t kDriveCdRom = 5;
constexpr uint8_t kReadModeSecurity = 0;
constexpr uint32_t kHiddenImageStart = 16;
constexpr uint8_t kCustomerKeyedFile = 0x5B;

bool oneOf(uint8_t mode, std::initializer_list<uint8_t> modes) {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// The image of the LUN settings in force, or their folder and then the volume. folderFailure,
// when not 0, stands for whatever the folder compare returned.
int checkContent(COnStart& s, uint8_t letter, int folderFailure) {
    if (!s.LunImage.empty()) return s.TestCompareImage(letter, s.LunImage, 2);
    const int folder = s.LunFolder.empty() ? 0 : s.TestCompareFolder(letter, s.LunFolder);
    if (folder != 0) return folderFailure != 0 ? folderFailure : folder;
    return s.TestCapacity(letter);
}

// A removable LUN that is no floppy: the read/write test, or the write protect of LUN 1 in
// layout mode 7, then its settings (the private ones for LUN 0 in modes 7, 21 and 25) and content.
int checkDisk(COnStart& s, uint8_t lun, uint8_t letter, uint8_t writeProtect) {
    const uint8_t mode = s.Layout.Mode;
    if (mode == 7 && writeProtect == 1 && lun == 1) {
        if (CheckSecInfoFlag(letter, 1) != 0) return s.FailWith(3183, 243);
    } else if (int r = s.TestReadWrite(lun)) {
        return r;
    }
    if (s.SelectLunSettings(0) != 0) return 244;
    if (lun == 0 && oneOf(mode, {7, 21, 25}) && s.SelectLunSettings(1) != 0) return 244;
    return checkContent(s, letter, 245);
}

// Layout mode 8: the private part, behind the secure-area password. It stays open: the family
// has no command that closes it, and the drive is ejected right after QC.
int checkPrivatePart(COnStart& s, uint8_t lun, uint8_t letter) {
    uint8_t key[16] = {};
    const std::string password = DefaultSecurePassword();
    std::memcpy(key, password.data(), std::min(password.size(), sizeof key));
    if (SetSlotKey(letter, 0, key) != 0) return s.FailWith(3184, 246);
    if (int r = s.TestReadWrite(lun)) return r;
    if (s.SelectLunSettings(1) != 0) return 244;
    return checkContent(s, letter, 0);
}

int checkLun(COnStart& s, uint8_t lun, uint8_t writeProtect) {
    const TParameterData& p = ParameterData;
    const uint8_t letter = s.Slot->DriveLetters[lun];
    const uint8_t type = s.Slot->DriveTypes[lun];
    if (type == kDriveCdRom) return p.CdromImage.empty() ? 0 : s.TestCompareImage(letter, p.CdromImage, 0);
    if (type != kDriveRemovable) return 0;
    if (GetDriveMediaClass(letter) != 0) {
        if (int r = checkDisk(s, lun, letter, writeProtect)) return r;
    } else if (!p.FddImage.empty()) {
        if (int r = s.TestCompareImage(letter, p.FddImage, 1)) return r;
    }
    return s.Layout.Mode == 8 ? checkPrivatePart(s, lun, letter) : 0;
}

}  // namespace

int COnStart::DoQCTest(plat::RecursiveLock* keyLock) {
    const TParameterData& p = ParameterData;
    const uint8_t mode = Layout.Mode;
    FileSystem1 = p.FileSystem1;
    FileSystem2 = p.FileSystem2;
    const uint8_t writeProtect =
        mode == 7 ? static_cast<uint8_t>(plat::ini::readInt(p.ParameterFilePath, "Configuration",
                                                             "Removable Write Protect", 0))
                  : 0;
    const uint8_t letter = Slot->DriveLetters[0];
    Slot->TestItem = TEST_ITEM_NONE;
    if ((Slot->InfoBuffer[141] >> 4) != (BuildInfo.VersionPatch >> 4)) return FailWith(3009, 248);
    if (oneOf(mode, {3, 7, 21}) && p.LockPartition == 1 && SetSlotKey(letter, 0, p.DefaultPassword) != 0)
        return FailWith(3182, 241);
    if (int r = TestCheckCustomerInfo(letter)) return r;
    if (int r = TestCheckDomain(letter)) return r;
    Slot->TestItem = TEST_ITEM_NONE;
    if (!p.HiddenSource.empty()) {
        if (Layout.DomainSectors[0] == 0) return FailWith(3089, 1);
        if (compareFileToDevSectors(static_cast<char>(letter), p.HiddenSource.c_str(), kReadModeSecurity,
                                    kHiddenImageStart, &Slot->ErrCode) != 0)
            return 242;
    }
    for (uint8_t lun = 0; lun < Slot->LetterCount; ++lun)
        if (int r = checkLun(*this, lun, writeProtect)) return r;
    if (p.SettingsConverted == 1) {
        if (int r = TestDeviceRSAFunction(letter, keyLock)) {
            plat::debugOut("RSA Error Step =0x%02X", r);
            return FailWith(3204, r);
        }
    }
    if (BuildInfo.CustomerCode == kCustomerKeyedFile && mode == 21 && p.LockPartition == 1 &&
        !p.CustomizeFile.empty()) {
        const auto key = CustomerKey();
        if (CheckCustomizeFile(letter, 9, 4, key ? key->data() : nullptr, p.CustomizeFile) != 0)
            return FailWith(3152, 247);
    }
    return 0;
}

int COnStart::TestCheckCustomerInfo(uint8_t) {
    plat::debugOut("** COnStart::TestCheckCustomerInfo");
    Slot->TestItem = TEST_ITEM_CHECK_CUSTOMER_DATA;
    return CheckCustomerInfo(2, Slot->IcId, DeviceMode, QcFlag, Slot->InfoPage, Slot->InfoBuffer,
                             &ParameterData.CustomerInfo, &Slot->ErrCode) != 0
               ? 1
               : 0;
}

int COnStart::SelectLunSettings(uint8_t lun) {
    if (lun > 1) return FailWith(3003, 1);
    const bool pub = lun == 0;
    FillLunSettings(*this, pub ? LunSettings::kPublic : LunSettings::kPrivate, pub ? FileSystem1 : FileSystem2);
    return 0;
}

int COnStart::CheckCustomizeFile(uint8_t letter, uint16_t firstSector, uint16_t count, const uint8_t* key,
                                 const std::string& path) {
    uint8_t data[kCustomizeDataBytes];
    const bool refused = !key || path.empty() || count > kCustomizeDataBytes / proto::kSectorSize;
    if (int r = refused ? 1 : ReadCustomizeFile(path, data)) return r;
    std::vector<uint8_t> held(kCustomizeDataBytes, 0xFF);
    if (NT_SecReadKeyedSectors(letter, firstSector, count, key, held.data()) != 0) return 7;
    return std::equal(held.begin(), held.end(), data) ? 0 : 8;
}
