/*
 * Builds the key names and value texts that tie the storage subtrees together. The results depend
 * on nothing but the arguments, so separate rebuilds arrive at matching names without sharing
 * state. A device-level prefix hashes the device id alone, while a volume-level prefix adds the
 * LUN; the instance, media and mounted-device texts are composed from these.
 */
#include <cstdio>

#include "platform/registry/storage_keys/storage_keys.h"

namespace plat::registry::storage_names {
namespace {

// Interface class identifiers of the volume kinds, as Windows writes them after the instance.
constexpr const char* kCdRomClass = "{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr const char* kDiskClass = "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr const char* kFloppyClass = "{53f56311-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr const char* kVolumeClass = "{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";

uint32_t fnv1a(const std::string& text) {
    uint32_t h = 2166136261u;
    // Going through unsigned char keeps bytes above 0x7F from being sign-extended, which would
    // change the hash.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

std::string prefix(int level, uint32_t hash) {
    char text[24];
    // The hash is padded to eight digits: level 7 and hash 0x1a2b give "7&00001a2b&0".
    std::snprintf(text, sizeof text, "%d&%08x&0", level, hash);
    return text;
}

bool isUsb(const storage::Identity& id) { return id.busType == storage::kBusUsb; }

}  // namespace

bool isFloppyMedium(uint32_t mediaType) {
    // Leaves 0, 11 and 12 as the types that do not count as floppy.
    return (mediaType >= 1 && mediaType <= 10) || mediaType >= 13;
}

bool isRemovableDisk(const storage::Identity& id) {
    return id.driveType == storage::kDriveRemovable && !isFloppyMedium(id.mediaType);
}

std::string removableMediaInstance(const storage::Identity& id) { return storageParentIdPrefix(id) + "&RM"; }

std::string mountedDevicesValueName(char letter) {
    return std::string("\\DosDevices\\") + storage::upperLetter(letter) + ":";
}

std::string keyText(const std::string& inquiryText) {
    // For an empty or all-blank text the search returns npos, and npos + 1 wraps to 0, giving an
    // empty result.
    std::string text = inquiryText.substr(0, inquiryText.find_last_not_of(' ') + 1);
    // A backslash would split the registry path and '#' separates the parts of a mounted-device
    // text, so neither may survive. "Flash Disk  " becomes "Flash_Disk".
    for (char& c : text)
        if (c <= ' ' || c > '~' || c == '\\' || c == '#' || c == ',') c = '_';
    return text;
}

std::string usbStorDeviceKey(const storage::Identity& id) {
    // The drive type is tested first, so a CD-ROM stays "CdRom" whatever its medium type.
    const char* type = id.driveType == storage::kDriveCdRom ? "CdRom"
                       : isFloppyMedium(id.mediaType)      ? "SFloppy"
                                                           : "Disk";
    return std::string(type) + "&Ven_" + keyText(id.vendor) + "&Prod_" + keyText(id.product) + "&Rev_" +
           keyText(id.revision);
}

std::string usbParentIdPrefix(const storage::Identity& id) { return prefix(7, fnv1a(id.deviceId)); }

std::string storageParentIdPrefix(const storage::Identity& id) {
    return prefix(8, fnv1a(id.deviceId + "&" + std::to_string(id.lun)));
}

std::string usbStorInstance(const storage::Identity& id) {
    // Serial "ABC" with LUN 1 gives "ABC&1"; without a serial the form is "7&<hash>&0&1".
    const std::string device = id.serial.empty() ? usbParentIdPrefix(id) : id.serial;
    return device + "&" + std::to_string(id.lun);
}

std::string usbDeviceKey(uint16_t vid, uint16_t pid) {
    char text[24];
    std::snprintf(text, sizeof text, "Vid_%04x&Pid_%04x", vid, pid);
    return text;
}

std::string mountedDeviceText(const storage::Identity& id) {
    if (!isUsb(id)) return {};
    // The removable case comes first because such a LUN is named by its volume, not by its USBSTOR
    // instance.
    if (isRemovableDisk(id)) return "\\??\\STORAGE#RemovableMedia#" + removableMediaInstance(id) + "#" + kVolumeClass;
    const char* cls = id.driveType == storage::kDriveCdRom ? kCdRomClass
                      : isFloppyMedium(id.mediaType)      ? kFloppyClass
                                                          : kDiskClass;
    return "\\??\\USBSTOR#" + usbStorDeviceKey(id) + "#" + usbStorInstance(id) + "#" + cls;
}

}  // namespace plat::registry::storage_names
