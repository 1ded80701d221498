// The keys Windows keeps about attached storage, derived from the storage backend so that code
// written for that layout finds drives through it:
//
//   SYSTEM\MountedDevices              value "\DosDevices\X:" per letter (UTF-16 text, or a
//                                      binary disk signature for a drive not on USB)
//   SYSTEM\CurrentControlSet\Enum\USBSTOR\<Type>&Ven_<v>&Prod_<p>&Rev_<r>\<instance>&<lun>
//                                      with "ParentIdPrefix" for a removable disk LUN and
//                                      "Driver" (the LUN's driver key in the USB device tree)
//   SYSTEM\CurrentControlSet\Enum\STORAGE\RemovableMedia\<parent-id prefix>&RM
//                                      with "Driver" for a removable disk LUN: its volume
//   SYSTEM\CurrentControlSet\Services\Disk\Enum
//                                      "Count" (32-bit) and "0", "1", ... the instance paths
//                                      "USBSTOR\<Type>&...\<instance>&<lun>" of the USB disk
//                                      LUNs in letter order (CD-ROMs and floppy media are not
//                                      disks to Windows and stand in lists of their own)
//   SYSTEM\CurrentControlSet\Enum\USB\Vid_%04x&Pid_%04x\<device instance>
//                                      with "ParentIdPrefix" for a device without serial number
//
// The letters of one USB device share its instance, so they lead back to one device; a device
// without a serial number has a generated instance, so two identical ones stay two devices.
#pragma once

#include <cstdint>
#include <string>

#include "platform/storage/storage.h"

namespace plat::registry {

inline constexpr const char* kMountedDevicesKey = "SYSTEM\\MountedDevices";
inline constexpr const char* kUsbStorKey = "SYSTEM\\CurrentControlSet\\Enum\\USBSTOR";
inline constexpr const char* kUsbKey = "SYSTEM\\CurrentControlSet\\Enum\\USB";
inline constexpr const char* kRemovableMediaKey = "SYSTEM\\CurrentControlSet\\Enum\\STORAGE\\RemovableMedia";
inline constexpr const char* kDiskEnumKey = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";

// Installs the five providers on the process-wide store; later calls do nothing.
void installStorageKeys();

namespace storage_names {

// "\DosDevices\X:".
std::string mountedDevicesValueName(char letter);
// The text of a letter's MountedDevices value; "" for a drive not on USB (its value is then a
// binary disk signature).
std::string mountedDeviceText(const storage::Identity& id);
// "Disk&Ven_...&Prod_...&Rev_..." ("CdRom&" for a CD-ROM LUN, "SFloppy&" for a floppy medium).
std::string usbStorDeviceKey(const storage::Identity& id);
// "<serial>&<lun>", or the device's parent-id prefix and "&<lun>" when it has no serial number.
std::string usbStorInstance(const storage::Identity& id);
// The parent-id prefix a serial-less USB device gives its storage children: "7&%08x&0".
std::string usbParentIdPrefix(const storage::Identity& id);
// The parent-id prefix of a removable LUN's volume: "8&%08x&0".
std::string storageParentIdPrefix(const storage::Identity& id);
// "Vid_%04x&Pid_%04x".
std::string usbDeviceKey(uint16_t vid, uint16_t pid);
// An inquiry text as a key name part: up to its last non-blank character, blanks and characters
// a key name cannot hold written as '_'.
std::string keyText(const std::string& inquiryText);

bool isFloppyMedium(uint32_t mediaType);
// A removable disk LUN that is no floppy medium: it has a volume under "STORAGE\RemovableMedia".
bool isRemovableDisk(const storage::Identity& id);
// "<parent-id prefix>&RM": the volume's instance under "STORAGE\RemovableMedia".
std::string removableMediaInstance(const storage::Identity& id);

}  // namespace storage_names

}  // namespace plat::registry
