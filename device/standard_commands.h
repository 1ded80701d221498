// Standard SCSI commands. Each returns the command result (see passthrough.h) unchanged, apart
// from its own refusals: 1 for a null buffer, 255 for a bad selector of an `_All` wrapper.
#pragma once

#include <cstdint>

inline constexpr uint32_t kInquiryLength = 44;
inline constexpr uint32_t kSenseDataLength = 18;
inline constexpr uint32_t kModeSenseLength = 18;
inline constexpr uint32_t kReadCapacityLength = 8;

// Standard inquiry data into 44 bytes (zeroed first).
int NT_Inquiry(uint8_t letter, uint8_t* buffer);
int NT_Inquiry_All(int selector, int letterOrDrive, uint8_t* buffer);
// TEST UNIT READY; the 18 sense bytes of the answer land in senseBuffer (0 when there are none).
int NT_TestUnitReady(uint8_t letter, uint8_t* senseBuffer);
int NT_TestUnitReady_All(int selector, int letterOrDrive, uint8_t* buffer);
// Fixed-format sense data into 18 bytes.
int NT_RequestSense(uint8_t letter, uint8_t* buffer);
// The first 18 bytes of the default values of all mode pages (mode parameter header first).
int NT_ModeSense(uint8_t letter, uint8_t* buffer);
// Last logical block address (bytes 0-3) and block length (bytes 4-7), big-endian.
int NT_ReadCapacity(uint8_t letter, uint8_t* buffer);
// Block count and block size: 0; 1 null output; 2 the read failed; 4 a block length that is not
// a 16-bit multiple of 512 (both outputs then stay 0).
int NT_GetCapacity(uint8_t letter, uint32_t* blockCount, uint16_t* blockSize);
// Eject the medium (eject non-zero) or load and start it.
int NT_StartStopUnit(uint8_t letter, int eject);
