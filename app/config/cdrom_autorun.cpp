/*
 * Sets two registry values in turn, the machine-wide service switch and then the per-user
 * drive-type mask, and writes each only when it differs from the wanted one.
 */
#include "app/config/cdrom_autorun.h"

#include "app/config/registry_key.h"
#include "platform/sys/clock.h"

namespace {

constexpr const char* CdromServiceKey = "SYSTEM\\CurrentControlSet\\Services\\Cdrom";
constexpr const char* ExplorerPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr uint32_t DriveTypesAutoRunOn = 145;   // 0x91
// 0xB5 is 0x91 plus 0x24, the bits for removable and CD-ROM drives.
constexpr uint32_t DriveTypesAutoRunOff = 181;  // 0xB5

}  // namespace

int SetCdromAutoRun(uint8_t enable, uint8_t& oldValue) {
    oldValue = 255;
    CRegistryKey key;
    if (!key.Open(CRegistryKey::Root::LocalMachine, CdromServiceKey)) return 1;
    uint32_t want = enable == 1 ? 1 : 0;
    uint32_t value = 0;
    if (!key.QueryDWORD("AutoRun", value)) return 2;
    uint8_t old = static_cast<uint8_t>(value);
    if (value != want && !key.SetDWORD("AutoRun", want)) return 3;
    key.Close();
    plat::sleepMs(100);

    if (!key.Open(CRegistryKey::Root::CurrentUser, ExplorerPolicyKey)) return 3;
    want = enable == 1 ? DriveTypesAutoRunOn : DriveTypesAutoRunOff;
    if (!key.QueryDWORD("NoDriveTypeAutoRun", value)) return 4;
    if (value != want && !key.SetDWORD("NoDriveTypeAutoRun", want)) return 5;
    key.Close();
    // Handed over only here, so a failure at either key leaves 255 in oldValue.
    oldValue = old;
    return 0;
}
