// Constants of the build.
#pragma once

#include <cstdint>

struct TBuildInfo {
    uint16_t CustomerCode = 0x0090;  // selects customer variants; only this one runs
    uint8_t VersionPatch = 0;        // third component of the program version
};
