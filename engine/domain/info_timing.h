// The flash timing of a domain drive's information write, from what the drive itself reports:
// its information block, flash id, controller status and "RD" page.
#pragma once

#include <cstdint>
#include <string>

#include "records/slot_data.h"

// Rewrites the timing bytes of page (528 bytes) for the drive on letter; the page stays as it
// was on failure. 0; 1 [3033] information block unreadable; 2 [3030] flash id failed; 3 [3030]
// controller status failed; 4 [3030] no flash reported; 5 [3035] "RD" page unreadable; 6 [3035]
// "RD" page not valid; 7 no timing for the flash ([3023] when the timing library has none).
int UpdateInfoTiming(TSlotData& slot, uint8_t* page, uint8_t letter, const std::string& parameterPath);
