// Finding the USB device behind a drive letter through the registry's storage keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "device/device_entry.h"

inline constexpr const char* kMountedDevicesPath = "SYSTEM\\MountedDevices";
inline constexpr const char* kUsbStorPath = "SYSTEM\\CurrentControlSet\\Enum\\USBSTOR";
inline constexpr const char* kUsbDevicePathFormat = "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_%04x&Pid_%04x";

// The version record the platform reports, and the code the registry walk depends on: the
// platform presents itself as version 5.1 (code 0x22).
struct TOsVersionInfo {
    uint32_t Major = 5;
    uint32_t Minor = 1;
    uint32_t ServicePack = 3;
    uint32_t PlatformId = 2;
};
extern TOsVersionInfo OsVersionInfo;
int GetOSVersionCode();

// The letter's value under "SYSTEM\MountedDevices" as text (UTF-16 narrowed): 0; 1 no such key;
// 2 no value for the letter, or one longer than maxBytes.
inline constexpr int kNoMountedDevicesKey = 1;
inline constexpr int kNoMountedDevice = 2;
int ReadMountedDevice(uint8_t letter, std::size_t maxBytes, std::string* text);

// The device instance owning a removable-media volume of the given parent-id prefix, found
// through the USBSTOR key of the entry's inquiry texts; "" when not found.
std::string LookupUsbInstance(const std::string& parentIdPrefix, uint8_t deviceType, const TDeviceEntry& entry);
// The instance under "Enum\USB\Vid_&Pid_" whose "ParentIdPrefix" begins the storage instance
// name; "" when none.
std::string FindUsbInstanceByParentId(const std::string& storageInstance, uint16_t vid, uint16_t pid);
// The instance text without its "&<lun>" when the USB device key of that name exists; else "".
std::string CheckUsbInstanceKey(const std::string& instanceText, uint16_t vid, uint16_t pid);

// "Disk&Ven_...&Prod_...&Rev_..." ("Cdrom&" for device type 5) from the entry's inquiry texts.
std::string UsbStorKeyName(uint8_t deviceType, const TDeviceEntry& entry);

bool EqualNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
