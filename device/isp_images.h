// The two images of a firmware burn, loaded once into process-wide buffers before the burns and
// only read while they run: the burner program and the controller firmware. An image is a raw
// binary beginning "Bt"; its first 512 bytes are its configuration sector, the rest its code.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t kBurnerImageBufferSize = 0x10800;
inline constexpr uint32_t kBurnerImageLimit = 0x10000;
inline constexpr uint32_t kFirmwareImageBufferSize = 0x20800;
inline constexpr uint32_t kFirmwareImageLimit = 0x20000;

extern std::array<uint8_t, kBurnerImageBufferSize> BurnerImageBuffer;
extern uint32_t BurnerImageSize;  // 0: none
extern std::array<uint8_t, kFirmwareImageBufferSize> FirmwareImageBuffer;
extern uint32_t FirmwareImageSize;

// flags bit 0 loads [Firmware] "Burner File", bit 1 "Firmware Name". 0 success; 1 an image does
// not begin "Bt"; -1 a file could not be opened, measured or read whole, is empty or too large.
// A failed load leaves its buffer zero and its size 0.
int LoadBinaryCode2Buf(uint8_t flags);
// 1 when both files named in the parameter file exist and begin "Bt", else 0.
int CheckBurnerFiles();

// Whether an image begins "Bt".
bool HasImageMark(const uint8_t* image);
// The code length of an image: its size rounded up to whole sectors, less the configuration
// sector.
uint32_t ImageCodeLength(uint32_t imageSize);
