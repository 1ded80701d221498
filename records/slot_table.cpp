/*
 * Empties the table by resetting its slots in place, so whatever TSlotData::Reset keeps also
 * survives here.
 */
#include "records/slot_table.h"

void TSlotTable::Reset() {
    Count = 0;
    for (auto& slot : Slots) slot.Reset();
}
