/*
 * Finds the attached drives and groups them into a slot table. The letter search first runs
 * through the present letters, sending its commands and marking candidates, then builds an entry
 * for each candidate that is not excluded, and finally gathers entries with the same device
 * identifier into slots. The physical search builds entries by drive number and gives each its own
 * slot. Both collect their entries in the global DeviceEntryList, which they clear before
 * searching, so two searches must not run at once.
 */
#include "device/discovery.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "device/byte_order.h"
#include "device/device_checks.h"
#include "device/device_handle.h"
#include "device/info_pages.h"
#include "device/protocol.h"
#include "device/standard_commands.h"
#include "device/usb_instance.h"
#include "device/vendor_commands.h"
#include "platform/registry/registry.h"
#include "platform/registry/storage_keys/storage_keys.h"
#include "platform/storage/storage.h"
#include "platform/sys/debug.h"

namespace {

constexpr std::size_t kEntryValueBytes = 510;
constexpr const char* kRemovableMedia = "\\??\\STORAGE#RemovableMedia#";
constexpr const char* kCdRom = "\\??\\USBSTOR#CdRom&";
constexpr const char* kFloppy = "\\??\\USBSTOR#SFloppy&";

bool excluded(const char* exclusion, char letter) {
    if (exclusion == nullptr || *exclusion == 0) return false;
    // Exclusion letters match in either case: "dE" leaves out D and E.
    const char lower = static_cast<char>(letter - 'A' + 'a');
    return std::strchr(exclusion, letter) != nullptr || std::strchr(exclusion, lower) != nullptr;
}

// The text between the second '#' and the next '#' (or the end).
std::string instanceText(const std::string& value) {
    const std::size_t first = value.find('#');
    const std::size_t second = first == std::string::npos ? first : value.find('#', first + 1);
    if (second == std::string::npos) return {};
    const std::size_t end = value.find('#', second + 1);
    return value.substr(second + 1, end == std::string::npos ? std::string::npos : end - second - 1);
}

void setBurner(TDeviceEntry* entry, char letter) {
    char id[16];
    std::snprintf(id, sizeof id, "BURNER_%c", letter);
    SetDeviceId(*entry, id);
    entry->Lun = 0;
}

// Puts an entry's letter and LUN into a slot; false when the slot is full.
bool join(TSlotData& slot, TDeviceEntry& entry) {
    if (slot.LetterCount >= kLetterCapacity) return false;
    slot.DriveLetters[slot.LetterCount] = entry.Letter;
    slot.LunOfLetter[slot.LetterCount] = entry.Lun;
    ++slot.LetterCount;
    entry.Ungrouped = 0;
    return true;
}

// The grouping of DeviceEntryList into the table: the letters of one device identifier in one
// slot, slots in the order of their first letter.
int groupEntries(TSlotTable* table) {
    // With D and F on one device and E on another, slot 0 gets D and F and slot 1 gets E.
    table->Reset();
    int count = 0;
    for (std::size_t i = 0; i < DeviceEntryList.size(); ++i) {
        TDeviceEntry& first = DeviceEntryList[i];
        // join has cleared the flag if an earlier slot already took this entry.
        if (!first.Ungrouped) continue;
        // Reached when one more new device turns up after the last slot is used; the table is
        // emptied so that no partial grouping is left behind.
        if (count == kSlotCapacity) {
            plat::debugOut("FindDevices: more than %d devices, letter %c refused", kSlotCapacity, first.Letter);
            table->Reset();
            return kFindTooManyDevices;
        }
        TSlotData& slot = table->Slots[count];
        slot.SlotIndex = static_cast<uint8_t>(count);
        join(slot, first);
        for (std::size_t j = i + 1; j < DeviceEntryList.size(); ++j) {
            TDeviceEntry& other = DeviceEntryList[j];
            if (!other.Ungrouped || std::strcmp(other.DeviceId, first.DeviceId) != 0) continue;
            if (!join(slot, other)) {
                plat::debugOut("FindDevices: device %s has more than %d letters, letter %c refused", first.DeviceId,
                               kLetterCapacity, other.Letter);
                table->Reset();
                return kFindTooManyLetters;
            }
        }
        table->Count = static_cast<uint8_t>(++count);
    }
    return 0;
}

}  // namespace

// Returns 0 with the entry filled, 1 for a letter to pass over, 2 when no USB instance was found
// and -1 for bad arguments. A result of 1 or 2 can leave the entry partly filled.
int BuildDeviceEntry(TDeviceEntry* entry, int letterIndex) {
    if (entry == nullptr || letterIndex < 0 || letterIndex > 26) return -1;
    if ((plat::storage::backend().presentLetters() & (1u << letterIndex)) == 0) return 1;
    const char letter = static_cast<char>('A' + letterIndex);
    const uint8_t drive = static_cast<uint8_t>(letter);

    std::string value;
    const int read = ReadMountedDevice(drive, kEntryValueBytes, &value);
    if (read == kNoMountedDevicesKey) return 1;
    uint8_t inquiry[64] = {};
    // The burner test comes before the missing-value test below, so a drive in burner mode is
    // accepted even when its letter has no registry value.
    if (NT_Inquiry(drive, inquiry) == 0 && IsBurnerInquiry(inquiry)) {
        setBurner(entry, letter);
        return 0;
    }
    if (read != 0) return 1;
    const bool removable = StartsWithNoCase(value, kRemovableMedia);
    if (!removable && !StartsWithNoCase(value, kCdRom) && !StartsWithNoCase(value, kFloppy)) return 1;
    std::string instance = instanceText(value);
    // The last three characters are cut, "7&1a2b&0&RM" becoming "7&1a2b&0"; a shorter text becomes
    // empty.
    if (removable) instance = instance.size() >= 3 ? instance.substr(0, instance.size() - 3) : std::string();

    // The open is just a test that the volume can be reached; the handle is closed again before
    // the inquiry and block reads below, which go by letter.
    DeviceHandle volume = OpenVolumeHandle(drive);
    if (!volume) return 1;
    TStorageDescriptor descriptor;
    if (QueryStorageBusType(0, drive, &descriptor) != 0 || descriptor.BusType != kBusTypeUsb) return 1;
    volume.close();

    if (ReadInquiryStrings(drive, entry) != 0) return 1;
    if (NT_ReadInfoBlock(drive, nullptr, entry->InfoBlock) != 0) return 1;
    // Vid and Pid must be set before the lookup: one branch gets them with the entry, the other as
    // arguments.
    entry->Vid = little16(entry->InfoBlock + proto::info::kVid);
    entry->Pid = little16(entry->InfoBlock + proto::info::kPid);

    const std::string id = removable ? LookupUsbInstance(instance, descriptor.DeviceType, *entry)
                                     : CheckUsbInstanceKey(instance, entry->Vid, entry->Pid);
    entry->Lun = entry->InfoBlock[proto::info::kLun];
    if (id.empty()) return 2;
    SetDeviceId(*entry, id);
    return 0;
}

int FindDevices(TSlotTable* table, int checkController, const char* exclusion, const int*) {
    if (table == nullptr) return kFindRefused;
    plat::registry::installStorageKeys();
    const uint32_t present = plat::storage::backend().presentLetters();
    DeviceEntryList.clear();
    table->Reset();

    bool candidate[plat::storage::kLetterCount] = {};
    for (int i = 0; i < plat::storage::kLetterCount; ++i) {
        if ((present & (1u << i)) == 0) continue;
        const uint8_t letter = static_cast<uint8_t>('A' + i);
        uint8_t inquiry[64] = {};
        // The result can be ignored: a buffer left at zero fails the signature test.
        NT_Inquiry_All(0, letter, inquiry);
        // Sent before the support check, which sends an INQUIRY of its own and so judges the drive
        // as it answers after this command.
        if (HasAlternativeSignature(inquiry)) NT_Vendor1D(letter);
        int out = 0;
        if (IsSupportedDevice(letter, 0, &out) != 0) continue;
        // One drive that fails the controller check ends the whole search with an empty table.
        // Exclusions are not applied until the second pass, so an excluded letter can end it too.
        if (checkController && CheckICType(letter, 0) != 0) return kFindControllerCheck;
        candidate[i] = true;
    }

    // The drives' registry keys are derived once for the whole search, after every drive has had
    // its commands, rather than from every drive again at each drive's look.
    plat::registry::KeptProviderKeys keys;
    for (int i = 0; i < plat::storage::kLetterCount; ++i) {
        if (!candidate[i] || excluded(exclusion, static_cast<char>('A' + i))) continue;
        TDeviceEntry entry;
        entry.Letter = static_cast<uint8_t>('A' + i);
        const int built = BuildDeviceEntry(&entry, i);
        if (built == -1) return kFindRefused;
        // Results 1 and 2 are passed over, so such a drive is missing from the table without an
        // error.
        if (built == 0) DeviceEntryList.push_back(entry);
    }
    return groupEntries(table);
}

int BuildPhysicalDeviceEntry(TDeviceEntry* entry, int driveNumber, int checkMode) {
    if (entry == nullptr || driveNumber < 0 || driveNumber > 26) return -1;
    DeviceHandle drive = OpenPhysicalDriveHandle(driveNumber);
    if (!drive) return 1;
    TStorageDescriptor descriptor;
    if (QueryStorageBusType(1, driveNumber, &descriptor) != 0 || descriptor.BusType != kBusTypeUsb) return 1;
    drive.close();
    if (NT_ReadInfoBlock_All(1, driveNumber, nullptr, entry->InfoBlock) != 0) return 1;
    entry->Vid = little16(entry->InfoBlock + proto::info::kVid);
    entry->Pid = little16(entry->InfoBlock + proto::info::kPid);
    entry->Lun = entry->InfoBlock[proto::info::kLun];
    const uint8_t mode = entry->InfoBlock[proto::info::kDeviceMode];
    // With checkMode 1 a mode other than 3 or 0xFF gives -1, which FindPhysicalDevices turns into
    // kFindControllerCheck, ending the search.
    if (checkMode == 1 && mode != 3 && mode != 0xFF) return -1;
    return 0;
}

int FindPhysicalDevices(TSlotTable* table, int, const char*, int checkMode) {
    if (table == nullptr) return kFindPhysicalFailed;
    DeviceEntryList.clear();
    table->Reset();
    for (int number = 1; number <= 25; ++number) {
        int out = 0;
        if (IsSupportedDevice(number, 1, &out) != 0) continue;
        TDeviceEntry entry;
        entry.Letter = static_cast<uint8_t>(number);
        const int built = BuildPhysicalDeviceEntry(&entry, number, checkMode);
        if (built == 1 || built == 2) continue;
        if (built == -1) return kFindControllerCheck;
        if (built != 0) return kFindPhysicalFailed;
        DeviceEntryList.push_back(entry);
    }
    // Checked before the first slot is filled, so the table stays empty on refusal and the loop
    // below keeps Count within kSlotCapacity.
    if (DeviceEntryList.size() > kSlotCapacity) {
        plat::debugOut("FindPhysicalDevices: more than %d devices", kSlotCapacity);
        return kFindTooManyDevices;
    }
    // There is no grouping by identifier here: physical entries carry an empty DeviceId, so
    // comparing them would put all drives in one slot.
    for (TDeviceEntry& entry : DeviceEntryList) {
        TSlotData& slot = table->Slots[table->Count];
        slot.SlotIndex = table->Count;
        join(slot, entry);
        ++table->Count;
    }
    return 0;
}
