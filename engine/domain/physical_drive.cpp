/*
 * Gates the physical-drive layout on build, parameters and mode.
 */
#include "engine/domain/physical_drive.h"

#include "records/build_info.h"
#include "records/globals.h"

bool PhysicalDriveLayout(uint8_t layoutMode) {
    switch (BuildInfo.CustomerCode) {
        case 0: case 0x83: case 0x90: case 0xB4: break;
        // Other customers get false whatever the request says.
        default: return false;
    }
    return ParameterData.PhysicalDriveRequest == 1 && layoutMode == 3;
}
