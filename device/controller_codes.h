// Controller codes as the information block stores them: the model's four-digit number in BCD,
// two digits a byte, the first two digits in the low byte (model 0461 is 0x6104).
#pragma once

#include <cstdint>

#include "device/protocol.h"

inline constexpr uint16_t ControllerCodeK461 = proto::kControllerCodeK461;
inline constexpr uint16_t ControllerCodeK603 = proto::kControllerCodeK603;
inline constexpr uint16_t ControllerCodeK604 = proto::kControllerCodeK604;
inline constexpr uint16_t ControllerCodeK606 = proto::kControllerCodeK606;
inline constexpr uint16_t ControllerCodeK608 = proto::kControllerCodeK608;
inline constexpr uint16_t ControllerCodeK456 = proto::kControllerCodeK456;
