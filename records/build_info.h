// Constants of the build.
#pragma once

#include <cstdint>

struct TBuildInfo {
    uint16_t CustomerCode = 0x0090;  // selects customer variants; only this one runs
    uint8_t VersionPatch = 0;        // third component of the program version
};

// The build switch: on in the QC program (W6), off in the production program (W5). Each program
// links exactly one definition (variant/), so the rest of the system is compiled once for both.
extern const bool QCBuild;
