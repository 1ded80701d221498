// The flash-timing part of the preformat's temporary information block: defaults, the timing
// record of the flash part from the timing library, the chip-enable clock rules and the
// customer's [Advanced Configuration] overrides.
#pragma once

#include <cstdint>
#include <string>

#include "records/flash_detail.h"

inline constexpr int kTempBlockLength = 512;

// Asks the timing library for the part of flashDetail and copies its record into tempBlock.
// 0 found; 255 none; -516 the library has no DllGetTiming; 1 null tempBlock or infoPage.
// firmwareInfo: the slot's nine firmware-information bytes (at least the first three are read).
int TimingLookup(uint8_t* tempBlock, const TFlashDetail& flashDetail, const uint8_t* infoPage,
                 uint8_t requestByte, const uint8_t* firmwareInfo);

// Builds the timing bytes of tempBlock for a K461 controller: 0; 1 a null pointer or another
// controller; 255 no timing found; 16-18 a maker's step failed; 32-37 a refused
// [Advanced Configuration] value (the bytes written before it stay).
int GetMPFlashTiming(uint16_t controllerCode, const uint8_t* firmwareInfo,
                     const TFlashDetail* flashDetail, const uint8_t* infoPage, const uint8_t* rdPage,
                     uint8_t* tempBlock, const std::string& parameterFilePath);

// The chip-enable clock rules of Hynix and Samsung parts: 1 for a null pointer, else 0.
int ApplyXCEFlashClock(const TFlashDetail* flashDetail, const uint8_t* infoPage, uint8_t* tempBlock,
                       const std::string& parameterFilePath);
int ApplyXCEFlashClock2(const TFlashDetail* flashDetail, const uint8_t* infoPage, uint8_t* tempBlock,
                        const std::string& parameterFilePath);
