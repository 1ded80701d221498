#include "platform/usb/driver_keys.h"

#include <cstdio>

namespace plat::usb {

std::string lunClassGuid(const storage::Identity& id) {
    return id.driveType == storage::kDriveCdRom ? kCdRomDriveClass : kDiskDriveClass;
}

std::string lunDriverKey(const storage::Identity& id) {
    uint32_t h = 2166136261u;
    for (unsigned char c : id.deviceId + "&" + std::to_string(id.lun)) h = (h ^ c) * 16777619u;
    char number[12];
    std::snprintf(number, sizeof number, "%08x", h);
    return lunClassGuid(id) + "\\" + number;
}

}  // namespace plat::usb
