// Driver keys of the device tree's storage nodes. The disk node of a LUN carries the key that the
// registry's storage keys give as its "Driver" value, so a drive letter found through the registry
// leads to the node of the device tree: the class of the LUN ("Disk drive" or "CD-ROM drive"),
// "\" and eight hexadecimal digits derived from the device instance and the LUN (stable across
// plugs; Windows numbers its keys in the order the devices came).
#pragma once

#include <string>

#include "platform/storage/storage.h"
#include "platform/usb/usb.h"

namespace plat::usb {

inline constexpr const char* kDiskDriveClass = "{4d36e967-e325-11ce-bfc1-08002be10318}";
inline constexpr const char* kCdRomDriveClass = "{4d36e965-e325-11ce-bfc1-08002be10318}";

// Uses the deviceId, lun and driveType of the identity.
std::string lunDriverKey(const storage::Identity& id);
std::string lunClassGuid(const storage::Identity& id);
// The device-tree node of a LUN's disk: its driver key and class, the friendly name
// "<vendor> <product> USB Device" from the inquiry texts, "Disk drive" or "CD-ROM drive".
DevNode lunDiskNode(const storage::Identity& id);

}  // namespace plat::usb
