// What the production sequence of a domain drive decides from numbers alone.
#pragma once

#include <cstdint>

// The capacity check of a physical-drive request: true when blocks fall below the sectors
// outside the hidden area x 125 / 64 - 2048 (worked out without wrapping).
bool BelowPhysicalDriveCapacity(uint32_t blocks, uint32_t outerSectors);
