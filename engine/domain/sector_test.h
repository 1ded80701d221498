// The sector test of a domain drive's read/write steps, tried twice.
#pragma once

#include <cstdint>

#include "records/slot_data.h"

// REQUEST SENSE, a pause of firstPauseMs, then read_write over sectors; a failure is retried once
// after a further REQUEST SENSE and a second's pause. 0, or 2 when the retry failed too (the
// sector test sets the slot's error).
int SectorTestTwice(TSlotData& slot, uint8_t letter, uint32_t sectors, uint8_t qcFlag, uint8_t transferMode,
                    int32_t qcTimes, uint32_t firstPauseMs, uint32_t* sectorsPerBlock);
