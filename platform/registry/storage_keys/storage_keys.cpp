/*
 * Derives five registry subtrees from the drive letters the storage backend reports. Each rebuild
 * is registered as a provider, so the store runs it, under its own lock, when keys there are
 * looked at. A rebuild drops its whole subtree, creates the top key again and fills it from a
 * newly fetched list of identities: a detached drive leaves no keys behind, and anything other
 * code wrote there is lost. Names come from the shared storage_names helpers, which lets a value
 * found in one subtree lead to a key in another.
 */
#include "platform/registry/storage_keys/storage_keys.h"

#include <mutex>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/usb/driver_keys.h"

namespace plat::registry {
namespace {

using namespace storage_names;

std::vector<storage::Identity> letterIdentities() {
    std::vector<storage::Identity> ids;
    storage::Backend& backend = storage::backend();
    const uint32_t mask = backend.presentLetters();
    for (int i = 0; i < storage::kLetterCount; ++i) {
        // Bit 0 is A, so a mask of 0x14 (bits 2 and 4) yields C and E, in that order.
        if ((mask & (1u << i)) == 0) continue;
        // A letter in the mask may still have no identity; it is then left out of every subtree.
        if (auto id = backend.identity(static_cast<char>('A' + i))) {
            id->letter = static_cast<char>('A' + i);
            ids.push_back(*id);
        }
    }
    return ids;
}

// A drive not on USB: the signature and start offset Windows keeps for a fixed-disk volume.
std::vector<uint8_t> diskSignature(const storage::Identity& id) {
    // FNV-1a over the device id and the letter, so two letters of one device hash different input
    // and the result repeats from run to run.
    uint32_t h = 2166136261u;
    for (unsigned char c : id.deviceId + id.letter) h = (h ^ c) * 16777619u;
    std::vector<uint8_t> value(12, 0);
    // Low byte first: 0x11223344 is stored as 44 33 22 11. The other eight bytes hold the start
    // offset, also little-endian.
    for (int i = 0; i < 4; ++i) value[i] = static_cast<uint8_t>(h >> (8 * i));
    value[5] = 0x7E;  // partition start 0x7E00
    return value;
}

void refreshMountedDevices(Store& store) {
    store.deleteTree(Root::LocalMachine, kMountedDevicesKey);
    auto key = store.create(Root::LocalMachine, kMountedDevicesKey);
    if (!key) return;
    for (const storage::Identity& id : letterIdentities()) {
        const std::string text = mountedDeviceText(id);
        store.setBinary(*key, mountedDevicesValueName(id.letter),
                        text.empty() ? diskSignature(id) : toUtf16Le(text));
    }
}

void refreshUsbStor(Store& store) {
    store.deleteTree(Root::LocalMachine, kUsbStorKey);
    store.create(Root::LocalMachine, kUsbStorKey);
    for (const storage::Identity& id : letterIdentities()) {
        // Drives on other buses appear under MountedDevices alone.
        if (id.busType != storage::kBusUsb) continue;
        auto key = store.create(Root::LocalMachine, std::string(kUsbStorKey) + "\\" + usbStorDeviceKey(id) +
                                                        "\\" + usbStorInstance(id));
        if (!key) continue;
        // Equals the start of the RemovableMedia instance name, which adds "&RM"; a search steps
        // from this key to the volume with it.
        if (isRemovableDisk(id)) store.setString(*key, "ParentIdPrefix", storageParentIdPrefix(id));
        store.setString(*key, "Driver", usb::lunDriverKey(id));
    }
}

void refreshRemovableMedia(Store& store) {
    store.deleteTree(Root::LocalMachine, kRemovableMediaKey);
    store.create(Root::LocalMachine, kRemovableMediaKey);
    for (const storage::Identity& id : letterIdentities()) {
        if (id.busType != storage::kBusUsb || !isRemovableDisk(id)) continue;
        auto key = store.create(Root::LocalMachine, std::string(kRemovableMediaKey) + "\\" + removableMediaInstance(id));
        if (key) store.setString(*key, "Driver", usb::lunDriverKey(id));
    }
}

void refreshDiskEnum(Store& store) {
    store.deleteTree(Root::LocalMachine, kDiskEnumKey);
    auto key = store.create(Root::LocalMachine, kDiskEnumKey);
    if (!key) return;
    std::vector<std::string> disks;
    for (const storage::Identity& id : letterIdentities()) {
        if (id.busType == storage::kBusUsb && id.driveType != storage::kDriveCdRom && !isFloppyMedium(id.mediaType))
            disks.push_back("USBSTOR\\" + usbStorDeviceKey(id) + "\\" + usbStorInstance(id));
    }
    store.setDword(*key, "Count", static_cast<uint32_t>(disks.size()));
    // Numbered by place among the disks, not by letter: with disks at E and G and a CD-ROM at F,
    // Count is 2, "0" is E and "1" is G.
    for (std::size_t i = 0; i < disks.size(); ++i) store.setString(*key, std::to_string(i), disks[i]);
}

void refreshUsb(Store& store) {
    store.deleteTree(Root::LocalMachine, kUsbKey);
    store.create(Root::LocalMachine, kUsbKey);
    for (const storage::Identity& id : letterIdentities()) {
        if (id.busType != storage::kBusUsb || id.deviceId.empty()) continue;
        auto key = store.create(Root::LocalMachine,
                                std::string(kUsbKey) + "\\" + usbDeviceKey(id.vid, id.pid) + "\\" + id.deviceId);
        // LUNs of one device reach the same key and write the same prefix, the one their USBSTOR
        // instances begin with.
        if (key && id.serial.empty()) store.setString(*key, "ParentIdPrefix", usbParentIdPrefix(id));
    }
}

}  // namespace

void installStorageKeys() {
    static std::once_flag once;
    std::call_once(once, [] {
        addProvider(kMountedDevicesKey, refreshMountedDevices);
        addProvider(kUsbStorKey, refreshUsbStor);
        addProvider(kUsbKey, refreshUsb);
        addProvider(kRemovableMediaKey, refreshRemovableMedia);
        addProvider(kDiskEnumKey, refreshDiskEnum);
    });
}

}  // namespace plat::registry
