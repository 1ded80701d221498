/*
 * Parses the devices setting, builds either the SCSI backend or the emulator from it and installs
 * that; when parsing or building fails, nothing is installed.
 */
#include "platform/storage/storage.h"

namespace plat::storage {

bool selectBackend(const std::string& devices) {
    auto setting = parseDevicesSetting(devices);
    if (!setting) return false;
    auto chosen = setting->kind == DevicesSetting::kSg
                      ? makeSgBackend()
                      : makeEmulatorBackend(setting->folder, setting->count);
    if (!chosen) return false;
    installBackend(std::move(chosen));
    return true;
}

}  // namespace plat::storage
