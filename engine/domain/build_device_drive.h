// The content step of a domain drive's production run (COnStart::TestBuildDeviceDrive) and the
// rule it formats by.
#pragma once

#include <cstdint>

// A volume asks the formatter for FAT32 when its file-system setting is 2 and it is above 65536
// sectors (the formatter still takes FAT16 where FAT32 would have too few clusters).
bool PrefersFat32(uint8_t fileSystem, uint32_t sectors);
