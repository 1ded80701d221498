// A device of the given capacity and flash unit that reports the usual record signature.
#pragma once

#include "engine/domain/domain_translation.h"

namespace domaintest {

inline TDomainDevice deviceOf(uint32_t capacity, uint16_t unit) {
    TDomainDevice device;
    device.DeviceCapacity = capacity;
    device.UnitSectors = unit;
    device.ConfigSignature = 0x8800;
    return device;
}

}  // namespace domaintest
