/*
 * Parses, builds, then installs, in that order, so a failure in either of the first two steps
 * returns before the current backend is touched.
 */
#include "variant/select_backend.h"

#include "emulator/backend/emulator_backend.h"
#include "platform/storage/storage.h"

bool selectBackend(const std::string& devices) {
    using plat::storage::DevicesSetting;
    auto setting = plat::storage::parseDevicesSetting(devices);
    if (!setting) return false;
    // Only the chosen factory runs: "emulator:/tmp/d:2" asks for two plain drives, and ":domain"
    // at the end switches the kind.
    auto chosen = setting->kind == DevicesSetting::kSg
                      ? plat::storage::makeSgBackend()
                      : emu::makeEmulatorBackend(setting->folder, setting->count,
                                                 setting->domain ? emu::DriveKind::kDomain : emu::DriveKind::kPlain);
    if (!chosen) return false;
    plat::storage::installBackend(std::move(chosen));
    return true;
}
