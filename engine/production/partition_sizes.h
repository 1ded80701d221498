// Names shared by the production and QC sequences for the partition settings: the stored form
// of "the rest of the device" and where the hidden image starts.
#pragma once

#include <cstdint>

#include "device/partition_modes.h"

// 999999999 MB as the parameter reader stores it, in sectors: the rest of the drive.
inline constexpr uint32_t kRestOfDevice = 1999999998;

// The hidden image starts this many sectors into the hidden area, behind its key block.
inline constexpr uint32_t kHiddenImageOffset = 16;
