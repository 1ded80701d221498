/*
 * Derives a disk node for the device tree from a LUN's storage identity; the key depends only on
 * drive type, device id and LUN, so equal identities give equal keys.
 */
#include "platform/usb/driver_keys.h"

#include <cstdio>

namespace plat::usb {

namespace {

std::string trimmed(std::string text) {
    // For all-blank text npos + 1 wraps to 0, so everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

}  // namespace

std::string lunClassGuid(const storage::Identity& id) {
    return id.driveType == storage::kDriveCdRom ? kCdRomDriveClass : kDiskDriveClass;
}

std::string lunDriverKey(const storage::Identity& id) {
    uint32_t h = 2166136261u;
    // FNV-1a hash; unsigned overflow wraps by design. Changing the hashed text changes every key.
    for (unsigned char c : id.deviceId + "&" + std::to_string(id.lun)) h = (h ^ c) * 16777619u;
    char number[12];
    std::snprintf(number, sizeof number, "%08x", h);
    return lunClassGuid(id) + "\\" + number;
}

DevNode lunDiskNode(const storage::Identity& id) {
    DevNode node;
    node.driverKey = lunDriverKey(id);
    node.classGuid = lunClassGuid(id);
    node.friendlyName = trimmed(id.vendor) + " " + trimmed(id.product) + " USB Device";
    node.description = id.driveType == storage::kDriveCdRom ? "CD-ROM drive" : "Disk drive";
    return node;
}

}  // namespace plat::usb
