// Whether the build's customers of the physical-drive layout ask for it: their drives in layout
// mode 3 report 125/64 of the sectors the host sees.
#pragma once

#include <cstdint>

bool PhysicalDriveLayout(uint8_t layoutMode);
