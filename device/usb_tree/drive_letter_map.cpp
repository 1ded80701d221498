// The letter map: which device instance and driver key stand behind each drive letter, read from
// the registry's storage keys.
#include <cstring>

#include "device/usb_tree/usb_device_tree.h"
#include "platform/registry/registry.h"
#include "platform/registry/storage_keys/storage_keys.h"
#include "platform/storage/storage.h"

namespace {

namespace reg = plat::registry;

constexpr std::size_t kMountedValueBytes = 1024;
constexpr std::size_t kDriverValueBytes = 1024;
constexpr std::size_t kDiskEnumValueBytes = 254;
constexpr std::size_t kParentIdPrefixBytes = 128;
constexpr const char* kDiskEnumPath = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
constexpr const char* kRemovableMediaPath = "SYSTEM\\CurrentControlSet\\Enum\\STORAGE\\RemovableMedia\\";
constexpr const char* kUsbStorPrefix = "SYSTEM\\CurrentControlSet\\Enum\\USBSTOR\\";

// A value's bytes as text, at most maxBytes of them, up to the first zero; nullopt when missing.
std::optional<std::string> ValueText(const reg::Key& key, const std::string& name, std::size_t maxBytes, int step) {
    // maxBytes limits the stored bytes, not the characters: with step 2, 1024 bytes give at most
    // 512 characters, each the low byte of its UTF-16 unit.
    auto value = reg::store().queryValue(key, name);
    if (!value) return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < value->data.size() && i < maxBytes && value->data[i] != 0; i += step)
        text += static_cast<char>(value->data[i]);
    return text;
}

std::string ReadText(const std::string& path, const std::string& name, std::size_t maxBytes) {
    auto key = reg::store().open(reg::Root::LocalMachine, path);
    // A missing key, a missing value and an empty value all come back as "", so callers cannot
    // tell them apart.
    if (!key) return {};
    return ValueText(*key, name, maxBytes, 1).value_or("");
}

// The letter's MountedDevices value as 8-bit text (every second byte of the UTF-16 text).
std::optional<std::string> MountedText(const reg::Key& mounted, char letter) {
    return ValueText(mounted, std::string("\\DosDevices\\") + letter + ":", kMountedValueBytes, 2);
}

// The text between the n-th and the next '#' (n from 1); "" when there are fewer.
std::string HashField(const std::string& text, int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = text.find('#', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    const std::size_t end = text.find('#', start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

void AppendLetter(char (&letters)[14], char letter) {
    const std::size_t used = std::strlen(letters);
    // The last byte stays zero for strlen, so 13 letters fit and further ones are dropped.
    if (used + 1 < sizeof letters) letters[used] = letter;
}

}  // namespace

void CDriveLetterMap::Build() {
    // Cleared before the key is opened, so a failed open leaves an empty map and not the entries
    // of an earlier scan.
    Entries.clear();
    reg::installStorageKeys();
    auto mounted = reg::store().open(reg::Root::LocalMachine, "SYSTEM\\MountedDevices");
    if (!mounted) return;
    for (char c = 'C'; c <= 'Z'; ++c) {
        // The comparison is with capital letters; a selector in lower case maps nothing.
        if (LetterSelector != 0 && c != LetterSelector) continue;
        auto text = MountedText(*mounted, c);
        if (!text) continue;
        TDriveMapEntry entry;
        entry.Letters[0] = c;
        // A value that is not '#'-separated text gives "" here, yet the letter still gets its
        // entry.
        entry.InstanceText = HashField(*text, 2);
        entry.DriverKey = LookupDriverKey(entry.InstanceText, HashField(*text, 1), c);
        Entries.push_back(entry);
    }
}

std::string CDriveLetterMap::LookupDriverKey(const std::string& instance, const std::string& device, char letter) {
    auto id = plat::storage::backend().identity(letter);
    const bool cdRom = id && id->driveType == plat::storage::kDriveCdRom;
    // The test groups as (kind is not 0 and no CD-ROM). Such a letter is looked up under
    // RemovableMedia, where the instance alone names the key; floppy media and CD-ROMs are looked
    // up under USBSTOR, which needs the device part as well.
    const std::string path = GetMediaKind(letter) != 0 && !cdRom ? kRemovableMediaPath + instance
                                                                 : kUsbStorPrefix + device + "\\" + instance;
    return ReadText(path, "Driver", kDriverValueBytes);
}

int CDriveLetterMap::GetMediaKind(char letter) {
    plat::storage::Backend& backend = plat::storage::backend();
    // A drive that does not open counts as kind 1, which is not 0, so LookupDriverKey still tries
    // the RemovableMedia key for it unless it is a CD-ROM.
    if (!backend.openLetter(letter)) return 1;
    auto id = backend.identity(letter);
    if (!id || id->mediaType == plat::storage::kMediaUnknown) return 2;
    if (id->mediaType >= 1 && id->mediaType <= 10) return 0;
    return id->mediaType == plat::storage::kMediaRemovable ? 15 : 1;
}

int CDriveLetterMap::FindDriveMapEntry(const std::string& driverKey) const {
    // An empty argument would match the first entry whose driver key was not found;
    // DescribeDevNode does not call this with an empty key.
    for (std::size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].DriverKey == driverKey) return static_cast<int>(i);
    return -1;
}

// A disk whose USB storage key has no parent-id prefix (a fixed disk, a CD-ROM) gets no entry:
// an empty prefix would match every letter whose value is no device text.
void CDriveLetterMap::BuildFromDiskEnum() {
    Entries.clear();
    reg::installStorageKeys();
    auto disks = reg::store().open(reg::Root::LocalMachine, kDiskEnumPath);
    if (!disks) return;
    auto count = reg::store().queryValue(*disks, "Count");
    // The number is stored low byte first, so this byte alone holds counts up to 255. A missing or
    // empty value counts as no disks.
    const int n = count && !count->data.empty() ? count->data[0] : 0;
    for (int j = 0; j < n; ++j) {
        const std::string path = ValueText(*disks, std::to_string(j), kDiskEnumValueBytes, 1).value_or("");
        // The last backslash parts the device from its instance; rfind with position 0 on the next
        // line only tests whether the path starts with "USB".
        const std::size_t split = path.rfind('\\');
        if (path.rfind("USB", 0) != 0 || split == std::string::npos) continue;
        std::string device = path.substr(0, split);
        // "USBSTOR\Disk&Ven_X&Prod_Y" becomes "USBSTOR&Disk&Ven_X&Prod_Y", and dropping the first
        // 8 characters leaves "Disk&Ven_X&Prod_Y", the key name under USBSTOR.
        for (char& c : device)
            if (c == '\\') c = '&';
        device = device.size() > 8 ? device.substr(8) : std::string();
        TDriveMapEntry entry;
        entry.InstanceText = ReadText(kUsbStorPrefix + device + "\\" + path.substr(split + 1), "ParentIdPrefix",
                                      kParentIdPrefixBytes);
        if (!entry.InstanceText.empty()) Entries.push_back(entry);
    }
    auto mounted = reg::store().open(reg::Root::LocalMachine, "SYSTEM\\MountedDevices");
    if (!mounted) return;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const std::string instance = HashField(MountedText(*mounted, c).value_or(""), 2);
        if (instance.size() < 3) continue;
        // The volume's instance is the disk's prefix with three more characters: "7&1a2b&0&RM"
        // gives "7&1a2b&0". An instance of exactly three characters gives "", which matches
        // nothing since no entry has an empty prefix.
        const std::string prefix = instance.substr(0, instance.size() - 3);
        // There is no break, so entries that share a prefix each get the letter, and a disk with
        // several volumes collects its letters in alphabetical order.
        for (TDriveMapEntry& e : Entries)
            if (e.InstanceText == prefix) AppendLetter(e.Letters, c);
    }
}
