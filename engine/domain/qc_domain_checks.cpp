// The QC checks of a domain drive's reports against the slot's domain layout and the
// configuration record that production wrote: LUN kinds and sizes, the hidden domain, the public
// part of layout mode 8, the capacity, and the retry count the drive holds.
#include <cstdlib>

#include "device/byte_order.h"
#include "device/protocol.h"
#include "device/security_commands.h"
#include "engine/domain/on_start.h"
#include "engine/sequencer/on_start_a.h"
#include "platform/ini/ini.h"
#include "platform/sys/debug.h"
#include "records/globals.h"

namespace {

namespace sec = proto::sec;

constexpr uint32_t kRecordedMode = 172;             // of the "INFO" page taken at the start
constexpr uint32_t kRecordedSecurityFlags = 512 + 129;  // of its "IF2F" page
constexpr uint8_t kFlagsAesMode = 0x03;
constexpr uint8_t kFlagsAesAny = 0x07;
constexpr uint8_t kFlagsConverted = 0x10;
constexpr uint8_t kHiddenKind = 1;
constexpr uint32_t kPublicPartDomain = 2;
constexpr uint32_t kCapacityTolerance = 4096;
constexpr uint32_t kPhysicalDriveMarker = 274;
constexpr uint32_t kPhysicalDriveFlag = 300;

const uint8_t* lunEntry(const uint8_t* info, uint32_t lun) {
    return info + sec::kInfoFirstEntry + lun * sec::kInfoEntryLength;
}

// The number of domains the layout mode needs, with the kinds its LUN entries must report:
// 0; 8 a kind differs; 9 a mode without domains.
int requiredDomains(uint8_t mode, const uint8_t* info, uint8_t& n) {
    const uint8_t first = lunEntry(info, 0)[sec::kInfoEntryKind];
    const uint8_t second = lunEntry(info, 1)[sec::kInfoEntryKind];
    switch (mode) {
    case 3:
    case 8: n = 2; return first == sec::kInfoKindRemovable ? 0 : 8;
    case 7: n = 3; return first == sec::kInfoKindRemovable && second == sec::kInfoKindRemovable ? 0 : 8;
    case 21:
    case 25: n = 3; return first == sec::kInfoKindRemovable && second == sec::kInfoKindCdRom ? 0 : 8;
    default: return 9;
    }
}

bool physicalDriveBuild() {
    const uint8_t code = BuildInfo.CustomerCode;
    return code == 0 || code == 0x83 || code == 0x90 || code == 0xB4;
}

// The security flags of the record production wrote: the AES mode, and whether the drive's key
// was made for converted settings.
int checkRecordedFlags(COnStart& s, uint8_t flags) {
    const TParameterData& p = ParameterData;
    if (p.AesMode != 0 && p.AesEnable != 0xFF) {
        if ((flags & kFlagsAesMode) != (p.AesMode & kFlagsAesMode)) return s.FailWith(3200, 4);
    } else if ((flags & kFlagsAesAny) != 0) {
        return s.FailWith(3200, 5);
    }
    const bool converted = (flags & kFlagsConverted) != 0;
    if (p.SettingsConverted == 1 && !converted) return s.FailWith(3216, 6);
    if (p.SettingsConverted != 1 && converted) return s.FailWith(3216, 7);
    return 0;
}

// Layout mode 8: the public part that slot 0's password record marks, with the private part
// closed.
int checkPublicPart(COnStart& s, uint8_t letter) {
    uint8_t record[sec::kPasswordReplyLength] = {};
    if (NT_SecReadPassword(letter, 0, record) != 0) return s.FailWith(3186, 16);
    if (little32(record + sec::kPasswordWordOpen) == 1) return s.FailWith(3187, 17);
    const uint32_t a = little32(record + sec::kPasswordWordSize);
    const uint32_t b = little32(record + sec::kPasswordWordValue);
    return (a > b ? a - b : b - a) == s.Layout.DomainSectors[kPublicPartDomain] ? 0 : s.FailWith(3083, 18);
}

int checkDomainSizes(COnStart& s, uint8_t letter, const uint8_t* info, uint8_t n) {
    const TDomainLayout& layout = s.Layout;
    for (uint8_t k = 1; k < n; ++k) {
        if (layout.Mode == 8 && k == 1 && layout.DomainSectors[kPublicPartDomain] != 0) {
            if (int r = checkPublicPart(s, letter)) return r;
        }
        const uint32_t size = little32(lunEntry(info, k - 1u) + sec::kInfoEntrySize);
        if (layout.DomainSectors[k] != 0 && layout.DomainSectors[k] != size) return s.FailWith(3083, 19);
    }
    return 0;
}

// The markers of a drive that shows its physical drive: set on such drives, absent on others.
int checkPhysicalDriveMarkers(COnStart& s) {
    if (!physicalDriveBuild()) return 0;
    const uint8_t* info = s.Slot->InfoBuffer;
    const bool marker = info[kPhysicalDriveMarker] == 0x7D;
    const bool flag = info[kPhysicalDriveFlag] == 1;
    if (ParameterData.PhysicalDriveRequest == 1 && s.Layout.Mode == 3)
        return marker && flag ? 0 : s.FailWith(3084, 22);
    return !marker && !flag ? 0 : s.FailWith(3084, 23);
}

}  // namespace

int COnStart::TestCheckDomain(uint8_t letter) {
    plat::debugOut("** COnStart::TestCheckDomain");
    Slot->TestItem = TEST_ITEM_CHECK_DOMAIN;
    uint8_t info[sec::kInfoCopyLength] = {};
    if (NT_SecReadInfo(letter, info) != 0) return FailWith(3178, 1);
    if (Slot->InfoBufferCopy[kRecordedMode] != Layout.Mode) return FailWith(3052, 2);
    if (int r = checkRecordedFlags(*this, Slot->InfoBufferCopy[kRecordedSecurityFlags])) return r;
    uint8_t n = 0;
    if (int r = requiredDomains(Layout.Mode, info, n)) return FailWith(r == 8 ? 3209 : 3022, r);
    if (Layout.DomainCount != n || info[sec::kInfoLunCount] + 1 != n) return FailWith(3214, 10);

    uint8_t table[sec::kTableHiddenLength] = {};
    if (NT_SecReadTable(letter, sec::kTableHidden, table, sizeof table) != 0) return FailWith(3215, 11);
    const uint16_t hidden = little16(table + sec::kTableHiddenSectors);
    if (hidden == 0) return FailWith(3215, 12);
    if (Layout.DomainKinds[0] != kHiddenKind) return FailWith(3209, 13);
    if (Layout.DomainSectors[0] != 0 && hidden != Layout.DomainSectors[0]) return FailWith(3081, 14);
    if (int r = checkDomainSizes(*this, letter, info, n)) return r;

    const int64_t target = plat::ini::readInt(ParameterData.ParameterFilePath, "Configuration",
                                              "Preformat Target Capacity", 0);
    if (target != 0 && std::llabs(int64_t{DeviceCapacity} - target * 2048) > kCapacityTolerance)
        return FailWith(3090, 20);
    if (uint64_t{OuterSectors} + HiddenDomainSectors != DeviceCapacity) return FailWith(3080, 21);
    return checkPhysicalDriveMarkers(*this);
}

int COnStart::TestCapacity(uint8_t letter) {
    plat::debugOut("** COnStart::TestCapacity");
    Slot->TestItem = TEST_ITEM_TEST_CAPACITY;
    uint8_t table[sec::kTableRetriesLength] = {};
    if (NT_SecReadTable(letter, sec::kTableRetries, table, sizeof table) != 0) return FailWith(3217, 2);
    if (table[0] != sec::kTableRetries) return FailWith(3217, 3);
    if (little32(table + sec::kTableRetriesCount) != ParameterData.NumberRetries) return FailWith(3218, 4);
    if (LunImage.empty() && CheckVolumes(letter) != 0) return 5;
    return 0;
}
