// One discovered drive letter (or physical drive) before it is grouped into a slot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/info_pages.h"

struct TDeviceEntry {
    static constexpr std::size_t kDeviceIdLength = 35;

    uint8_t Letter = 0xFF;                 // letter or drive number; 0xFF none
    uint8_t Ungrouped = 1;                 // cleared once the entry is in a slot
    uint8_t InfoBlock[kInfoPageLength] = {};
    char DeviceId[kDeviceIdLength + 1] = {};  // USB device instance, or "BURNER_%c"
    uint8_t Lun = 0xFF;
    uint16_t Vid = 0;
    uint16_t Pid = 0;
    char Vendor[9] = {};                   // inquiry texts, always terminated
    char Product[17] = {};
    char Revision[5] = {};

    void Reset() { *this = TDeviceEntry(); }
};

// The entries of the last search, in letter order; emptied at the start of every search.
extern std::vector<TDeviceEntry> DeviceEntryList;

// Stores an identifier in the entry. One longer than the field keeps its start and ends in "~"
// and eight hexadecimal digits of a hash of the whole text, so two long identifiers that differ
// only past the field stay two devices.
void SetDeviceId(TDeviceEntry& entry, const std::string& id);

// Vendor, product and revision from the drive's inquiry data; the INQUIRY result.
int ReadInquiryStrings(uint8_t letter, TDeviceEntry* entry);

// What the storage property query answers for a drive.
struct TStorageDescriptor {
    uint8_t DeviceType = 0;  // SCSI peripheral device type
    uint8_t BusType = 0;     // 7 = USB
};
inline constexpr uint8_t kBusTypeUsb = 7;

// 0 with the descriptor filled; 1 when the drive does not answer the query.
int QueryStorageBusType(int physical, int letterOrDrive, TStorageDescriptor* descriptor);
