// The devices found by the last search: slot i is filled when its SlotIndex is i.
#pragma once

#include <cstdint>

#include "records/slot_data.h"

struct TSlotTable {
    uint8_t Count = 0;  // 0-16
    TSlotData Slots[16];

    TSlotTable() { Reset(); }
    void Reset();
};
