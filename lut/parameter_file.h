// The one setting the stand-in reads from the program's parameter file itself.
#pragma once

#include <cstdint>

// [Configuration] "Preformat Target Capacity" of the parameter file (a path as the program gives
// it, "\" and ".\" allowed): decimal or "0x" hexadecimal, read as the program reads it (section
// and key names ignoring case, the first match). 0 when the file, the key or a number is missing.
uint32_t ConfiguredPreformatCapacityMB(const char* parameterFilePath);
