/*
 * Works back from a drive letter or a storage key to the instance name of a USB device, by
 * registry reads alone. LookupUsbInstance searches the key named by UsbStorKeyName for a matching
 * parent-id prefix, derives a USB instance name from the storage instance it finds, and returns it
 * only when that USB key exists. CheckUsbInstanceKey makes the same final test for text that
 * already holds the instance. OsVersionInfo is shared state: its code decides whether the lookup
 * can succeed.
 */
#include "device/usb_instance.h"

#include <cctype>
#include <cstdio>

#include "platform/registry/registry.h"
#include "platform/registry/storage_keys/storage_keys.h"

TOsVersionInfo OsVersionInfo;

namespace {

namespace reg = plat::registry;

constexpr std::size_t kParentIdPrefixBytes = 254;
constexpr std::size_t kUsbParentIdPrefixBytes = 258;

std::string usbDevicePath(uint16_t vid, uint16_t pid) {
    char path[96];
    std::snprintf(path, sizeof path, kUsbDevicePathFormat, vid, pid);
    return path;
}

// A text value no longer than maxBytes; nullopt when missing or longer.
std::optional<std::string> readText(const reg::Key& key, const char* name, std::size_t maxBytes) {
    auto value = reg::store().queryValue(key, name);
    if (!value || value->data.size() > maxBytes) return std::nullopt;
    return value->asString();
}

bool keyExists(const std::string& path) { return reg::store().open(reg::Root::LocalMachine, path).has_value(); }

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    // Keeps the loop from reading past a shorter text. An empty prefix matches any text, so
    // FindUsbInstanceByParentId rules that out before it calls this.
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

int GetOSVersionCode() {
    const TOsVersionInfo& v = OsVersionInfo;
    if (v.PlatformId == 0) return 0;
    // For example, 4.10 gives 0x10, 4.90 gives 0x11, 5.0 with service pack 2 gives 0x20 and 5.1
    // gives 0x22.
    if (v.Major == 4) return v.Minor < 90 ? 0x10 : 0x11;
    if (v.Major == 5 && v.Minor == 0) return v.ServicePack <= 2 ? 0x20 : 0x21;
    if (v.Major == 5) return 0x22;
    return 0;
}

int ReadMountedDevice(uint8_t letter, std::size_t maxBytes, std::string* text) {
    auto key = reg::store().open(reg::Root::LocalMachine, kMountedDevicesPath);
    if (!key) return kNoMountedDevicesKey;
    const std::string name = std::string("\\DosDevices\\") + static_cast<char>(letter) + ":";
    auto value = reg::store().queryValue(*key, name);
    // maxBytes counts the stored UTF-16 bytes, two to a plain character. On either failure *text
    // is left as it was.
    if (!value || value->data.size() > maxBytes) return kNoMountedDevice;
    *text = reg::fromUtf16Le(value->data);
    return 0;
}

std::string UsbStorKeyName(uint8_t deviceType, const TDeviceEntry& entry) {
    // The key parts as the storage keys name them: inner blanks, and the characters a key name
    // cannot carry (a customer's non-ASCII or separator characters), as '_'.
    using plat::registry::storage_names::keyText;
    return std::string(deviceType == 5 ? "Cdrom" : "Disk") + "&Ven_" + keyText(entry.Vendor) + "&Prod_" +
           keyText(entry.Product) + "&Rev_" + keyText(entry.Revision);
}

std::string FindUsbInstanceByParentId(const std::string& storageInstance, uint16_t vid, uint16_t pid) {
    auto devices = reg::store().open(reg::Root::LocalMachine, usbDevicePath(vid, pid));
    if (!devices) return {};
    for (std::size_t i = 0;; ++i) {
        auto name = reg::store().enumKey(*devices, i);
        if (!name) return {};
        auto key = reg::store().open(*devices, *name);
        // A key that does not open is passed over; the search ends only at a match or when enumKey
        // has no more names.
        if (!key) continue;
        auto prefix = readText(*key, "ParentIdPrefix", kUsbParentIdPrefixBytes);
        if (prefix && !prefix->empty() && StartsWithNoCase(storageInstance, *prefix)) return *name;
    }
}

std::string LookupUsbInstance(const std::string& parentIdPrefix, uint8_t deviceType, const TDeviceEntry& entry) {
    auto storage = reg::store().open(reg::Root::LocalMachine,
                                     std::string(kUsbStorPath) + "\\" + UsbStorKeyName(deviceType, entry));
    if (!storage) return {};
    for (std::size_t i = 0;; ++i) {
        auto instance = reg::store().enumKey(*storage, i);
        if (!instance) return {};
        auto key = reg::store().open(*storage, *instance);
        if (!key) continue;
        auto prefix = readText(*key, "ParentIdPrefix", kParentIdPrefixBytes);
        if (!prefix || !EqualNoCase(*prefix, parentIdPrefix)) continue;
        // With a code of 0x20 or below every match is skipped, so the result is "" whatever the
        // registry holds.
        if (GetOSVersionCode() <= 0x20) continue;
        std::string usb;
        // An '&' as second character, as in "7&1a2b&0", marks a name made by the system and not a
        // device serial number, so the USB device is found through its own parent-id prefix.
        // Otherwise the name is the USB instance with two more characters: "12345678&0" gives
        // "12345678".
        if (instance->size() > 1 && (*instance)[1] == '&')
            usb = FindUsbInstanceByParentId(*instance, entry.Vid, entry.Pid);
        else if (instance->size() >= 2)
            usb = instance->substr(0, instance->size() - 2);
        // A match without an existing USB key does not end the search; later instances are still
        // tried.
        if (!usb.empty() && keyExists(usbDevicePath(entry.Vid, entry.Pid) + "\\" + usb)) return usb;
    }
}

std::string CheckUsbInstanceKey(const std::string& instanceText, uint16_t vid, uint16_t pid) {
    if (instanceText.size() <= 2) return {};
    const std::string usb = instanceText.substr(0, instanceText.size() - 2);
    return keyExists(usbDevicePath(vid, pid) + "\\" + usb) ? usb : std::string();
}
