// The shape of every failing step of a domain drive: the slot's error, then the step's result.
#pragma once

#include <cstdint>

#include "records/slot_data.h"

inline int FailStep(TSlotData& slot, uint16_t code, int result) {
    slot.ErrCode = code;
    return result;
}
