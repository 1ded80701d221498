// The configuration record computed from a domain layout: the domains one after the other from
// sector 0, each rounded to the flash unit, the domain without a size taking the rest.
#pragma once

#include <cstdint>

#include "engine/domain/mat_table.h"
#include "records/domain_layout.h"

// A hidden domain holds its sectors twice and a header: 2 x its size + this, on the device.
inline constexpr uint32_t kHiddenHeaderSectors = 32;

// What the sequencer read of the device's record in force, and its debug switch.
struct TDomainDevice {
    uint32_t DeviceCapacity = 0;  // sectors
    uint16_t UnitSectors = 0;
    uint16_t ConfigSignature = 0;
    uint8_t DebugFlag = 0;        // non-zero: the record is also written to a debug file
};

// Builds *record (host order) from layout for device. 0; 1 no domains; 3 a hidden or CD-ROM
// domain without a size; 4 two domains without a size; 5 the domains exceed the capacity (or
// the unit is 0); 240 the debug file does not open; 241 it stores nothing.
int DevTranslateU3Cfg2MatTable(const TDomainDevice& device, TDomainLayout layout, TMatTable* record,
                               uint8_t securityFlags, uint8_t retries);
