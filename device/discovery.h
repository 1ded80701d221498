// The device search: drive letters (or physical drives) of this controller family, each letter
// identified by the USB device behind it, the letters of one device grouped into one slot.
#pragma once

#include <cstdint>

#include "records/slot_table.h"
#include "device/device_entry.h"

inline constexpr int kSlotCapacity = 16;   // slots of the table
inline constexpr int kLetterCapacity = 8;  // letters of one slot

// Results of the searches besides 0.
inline constexpr int kFindRefused = 1;              // the entry builder refused its arguments
inline constexpr int kFindPhysicalFailed = 2;
inline constexpr int kFindControllerCheck = 15;     // a candidate failed the controller check
inline constexpr int kFindTooManyDevices = 40;      // more devices than slots
inline constexpr int kFindTooManyLetters = 41;      // one device with more letters than a slot holds

// Rebuilds table from the present drive letters: 0, or one of the results above, the table then
// empty. exclusion lists letters to leave out (either case; null or "" for none); hubPorts is
// accepted and not used.
int FindDevices(TSlotTable* table, int checkController, const char* exclusion, const int* hubPorts);
// One slot per supported physical drive 1-25: 0, 15 (mode check failed), 2, or 40.
int FindPhysicalDevices(TSlotTable* table, int flag, const char* text, int checkMode);

// 0 entry filled; 1 or 2 skip this letter; -1 null entry or index above 26.
int BuildDeviceEntry(TDeviceEntry* entry, int letterIndex);
// 0; 1 skip; -1 null entry, number above 26 or (checkMode 1) a mode other than 3 or 0xFF.
int BuildPhysicalDeviceEntry(TDeviceEntry* entry, int driveNumber, int checkMode);
