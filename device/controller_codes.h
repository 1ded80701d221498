// Controller codes as the information block stores them: the model's four-digit number in BCD,
// two digits a byte, the first two digits in the low byte (model 0461 is 0x6104).
#pragma once

#include <cstdint>

inline constexpr uint16_t ControllerCodeK461 = 0x6104;
inline constexpr uint16_t ControllerCodeK603 = 0x0306;
inline constexpr uint16_t ControllerCodeK604 = 0x0406;
inline constexpr uint16_t ControllerCodeK606 = 0x0606;
inline constexpr uint16_t ControllerCodeK608 = 0x0806;
inline constexpr uint16_t ControllerCodeK456 = 0x5604;
