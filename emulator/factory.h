// The state of a drive as it leaves the factory: firmware, flash and "RD" page, one removable
// LUN over the whole flash, no "INFO" page, a serial number of its own.
#pragma once

#include <string>

#include "emulator/drive_state.h"

namespace emu {

inline constexpr uint16_t kFactoryVid = 0x4E58;
inline constexpr uint16_t kFactoryPid = 0x3200;
inline constexpr uint32_t kFactoryUnitSectors = 256;     // 128 KB flash blocks
inline constexpr uint32_t kFactoryBlocks = 8192;         // one 1 GB chip enable
inline constexpr uint8_t kFactoryFlashDeviceId = 0xD3;   // 1024 MB

// The serial text of the drive with this index in its folder: "E461" and eight digits.
std::string factorySerial(int index);

DriveState factoryNewState(int index);

// Writes serial into the 24-character interleaved serial descriptor of a page.
void putSerial(Page& page, const std::string& serial);
// Reads it back; empty when the page's serial switch is 0.
std::string readSerial(const Page& page);

}  // namespace emu
