// The production sequence of a domain drive: the drive switched to one large hidden domain for
// its tests and key data, the content built, the device key proved, the real configuration
// record written with the information block, and only then the passwords, hints, customer file
// and write protection. Until the information write has succeeded, a failure puts back the pages
// the run found on the drive.
#include "engine/domain/production_sequence.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "device/info_pages.h"
#include "device/security_commands.h"
#include "device/security_sequences.h"
#include "device/standard_commands.h"
#include "engine/domain/info_write.h"
#include "engine/domain/on_start.h"
#include "engine/domain/slot_media.h"
#include "engine/sequencer/on_start_a.h"
#include "media/image_writers.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"
#include "records/build_info.h"
#include "records/globals.h"
#include "records/maker_identity.h"

namespace {

constexpr uint8_t kVendorTransfer = 1;
constexpr uint8_t kAreaPlain = 0;
constexpr uint8_t kSecurityWrites = 0;          // the image writer's per-sector security writes
constexpr uint16_t kHiddenImageFirstSector = 16;
constexpr uint16_t kHintSector = 5;
constexpr uint16_t kCustomizeFirstSector = 9;
constexpr uint16_t kCustomizeSectors = 4;
constexpr uint16_t kCustomerWithKeyedSectors = 0x5B;
constexpr uint32_t kPasswordSettleMs = 20;
constexpr uint32_t kPasswordBytes = 16;
constexpr char kHintTag[4] = {'W', 'Q', 'L', 'B'};  // the hint record of a changed password

// The build's customers that size the drive for a physical-drive request in layout mode 3.
bool physicalDriveLayout(uint8_t mode) {
    return FirmwareChecksOff(BuildInfo.CustomerCode) && ParameterData.PhysicalDriveRequest == 1 && mode == 3;
}

// A password of up to 16 characters, zero-terminated for the slot commands.
struct PasswordText {
    char text[kPasswordBytes + 1] = {};
    explicit PasswordText(const void* bytes, size_t length) {
        std::memcpy(text, bytes, std::min<size_t>(length, kPasswordBytes));
    }
};

int writeCdromImage(COnStart& s, uint8_t letter) {
    uint8_t c = 0;
    if (s.FindDomain(1, kDomainCdrom, &c) != 0) {
        if (s.Layout.Mode != 21 && s.Layout.Mode != 25) return 0;
        s.Slot->TestItem = TEST_ITEM_NONE;
        return s.FailWith(3087, 244);
    }
    const std::string& image = ParameterData.CdromImage;
    if (image.empty()) return s.FailWith(3156, 243);
    const int r = DevWriteFile2RM(image.c_str(), static_cast<char>(letter), s.ConfigTable.DomainStarts[c],
                                  s.ConfigTable.DomainSizes[c], kVendorTransfer, kAreaPlain, SlotMedia(s));
    return r != 0 ? s.FailWith(3141, r) : 0;
}

int writeFinalInfo(COnStart& s, uint8_t letter, plat::RecursiveLock* serialLock) {
    s.Slot->TestItem = TEST_ITEM_WRITE_INFO;
    const uint32_t mask = kInfoTiming | kInfoCustomerData | kInfoSerialNumber |
                          (physicalDriveLayout(s.Layout.Mode) ? kInfoLayoutMarkers : 0);
    s.ConfigTable.HiddenIndex = kNoDomainIndex;
    return s.DevDoWriteInfo(letter, s.ConfigTable, serialLock, ParameterData.ParameterFilePath, mask) != 0 ? 245 : 0;
}

int checkPhysicalDriveCapacity(COnStart& s, uint8_t letter) {
    if (!physicalDriveLayout(s.Layout.Mode)) return 0;
    uint32_t blocks = 0;
    uint16_t blockLength = 0;
    if (NT_GetCapacity(letter, &blocks, &blockLength) != 0) blocks = 0;
    return BelowPhysicalDriveCapacity(blocks, s.ConfigTable.OuterSectors) ? s.FailWith(3084, 246) : 0;
}

int writeHiddenImage(COnStart& s, uint8_t letter) {
    const std::string& image = ParameterData.HiddenSource;
    if (image.empty()) return 0;
    const uint32_t hidden = s.Layout.DomainSectors[0];
    if (hidden == 0) return s.FailWith(3089, 247);
    const int r = DevWriteFile2RM(image.c_str(), static_cast<char>(letter), kSecurityWrites, kHiddenImageFirstSector,
                                  hidden - kHiddenImageFirstSector, kVendorTransfer, kAreaPlain);
    return r != 0 ? s.FailWith(3149, 247) : 0;
}

// A zero security sector with the record at its start, written and read back.
int writeHintSector(uint8_t letter, const void* record, size_t length) {
    uint8_t sector[512] = {};
    std::memcpy(sector, record, length);
    return WriteVerifySecSector(letter, kHintSector, sector);
}

// Layout mode 8: the private part behind the default password, its hint beside it.
int setPrivatePart(COnStart& s, uint8_t letter) {
    plat::sleepMs(kPasswordSettleMs);
    const uint32_t size = s.ConfigTable.DomainSizes[1];
    const uint32_t boundary = size - s.Layout.DomainSectors[2];
    const std::string password = DefaultSecurePassword();
    if (SetSlotPassword(letter, 0, boundary, PasswordText(password.data(), password.size()).text, size) != 0)
        return s.FailWith(3210, 248);
    const std::string hint = PasswordHint();
    return writeHintSector(letter, hint.data(), hint.size()) != 0 ? s.FailWith(3211, 249) : 0;
}

// Layout modes 3, 7 and 21: domain 1 locked with the parameter file's password.
int lockPartition(COnStart& s, uint8_t letter) {
    const uint32_t size = s.ConfigTable.DomainSizes[1];
    const uint8_t* password = ParameterData.DefaultPassword;
    if (SetSlotPassword(letter, 0, size, PasswordText(password, kPasswordBytes).text, size) != 0)
        return s.FailWith(3210, 249);
    if (std::memcmp(password, PasswordReference().data(), kPasswordBytes) != 0) {
        uint8_t record[sizeof kHintTag + kPasswordBytes];
        std::memcpy(record, kHintTag, sizeof kHintTag);
        std::memcpy(record + sizeof kHintTag, password, kPasswordBytes);
        if (writeHintSector(letter, record, sizeof record) != 0) return s.FailWith(3211, 250);
    }
    if (BuildInfo.CustomerCode != kCustomerWithKeyedSectors) return 0;
    const auto key = CustomerKey();
    if (s.Layout.Mode == 21 && !ParameterData.CustomizeFile.empty() &&
        s.WriteCustomizeFile(letter, kCustomizeFirstSector, kCustomizeSectors, key ? key->data() : nullptr,
                             ParameterData.CustomizeFile) != 0)
        return s.FailWith(3151, 251);
    return 0;
}

int setWriteProtect(COnStart& s, uint8_t letter) {
    const uint32_t setting =
        plat::ini::readInt(ParameterData.ParameterFilePath, "Configuration", "Removable Write Protect", 0);
    if ((setting & 0xFF) != 1) return 0;
    return NT_SecWrite25(letter, 1, proto::sec::kWrite25WriteProtect, 1) != 0 ? s.FailWith(3212, 252) : 0;
}

// Steps 1-13; restore stays true until the information write has succeeded.
int produce(COnStart& s, uint8_t letter, plat::RecursiveLock* serialLock, plat::RecursiveLock* keyLock,
            bool& restore) {
    const TParameterData& p = ParameterData;
    uint32_t capacity = 0;
    if (int r = s.TestDevGetChangeDomainLarge(letter, kDomainHidden, kDomainRemovable, 0, &capacity)) return r;
    if (int r = s.TestReadWriteHidden(letter, capacity)) return r;
    uint8_t hidden = 0;
    if (s.FindDomain(1, kDomainHidden, &hidden) != 0) return s.FailWith(3089, 242);
    if (hidden != 0) return s.FailWith(3089, 241);
    if (int r = s.TestWriteHiddenArea(letter, 0, kHiddenNoSlot, p.AesEnable, p.AesMode, p.SettingsConverted, keyLock))
        return r;
    if (int r = writeCdromImage(s, letter)) return r;
    if (int r = s.TestBuildDeviceDrive(letter)) return r;
    if (p.SettingsConverted == 1)
        if (int r = s.TestDeviceRSAFunction(letter, keyLock)) return s.FailWith(3204, r);
    if (int r = writeFinalInfo(s, letter, serialLock)) return r;
    restore = false;
    s.Slot->TestItem = TEST_ITEM_NONE;

    if (int r = checkPhysicalDriveCapacity(s, letter)) return r;
    if (int r = writeHiddenImage(s, letter)) return r;
    const uint8_t mode = s.Layout.Mode;
    if (mode == 8)
        if (int r = setPrivatePart(s, letter)) return r;
    if ((mode == 3 || mode == 7 || mode == 21) && p.LockPartition == 1)
        if (int r = lockPartition(s, letter)) return r;
    if (mode == 7) return setWriteProtect(s, letter);
    return 0;
}

}  // namespace

bool BelowPhysicalDriveCapacity(uint32_t blocks, uint32_t outerSectors) {
    return int64_t{blocks} < int64_t{outerSectors} * 125 / 64 - 2048;
}

int COnStart::DoMPTest(plat::RecursiveLock* serialLock, plat::RecursiveLock* keyLock) {
    const uint8_t letter = Slot->DriveLetters[0];
    bool restore = true;
    const int result = produce(*this, letter, serialLock, keyLock, restore);
    // The pages as the run found them, whatever the write answers: the drive keeps its old layout.
    if (restore) NT_WriteInfoBlock2(letter, Slot->InfoBufferCopy);
    return result;
}
