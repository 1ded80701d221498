// The letters text the window shows at the start of a phase or a burn, slot by slot.
#pragma once

#include <string>

#include "records/slot_data.h"

// Appends the slot's letters, "," and a blank, while the text stays within 127 characters. In
// physical-drive mode each entry is a drive number, shown as its digit.
void AppendLetters(std::string& letters, const TSlotData& rec, bool physicalDrives = false);

inline bool Filled(const TSlotData& rec) { return rec.SlotIndex != 0xFF; }
