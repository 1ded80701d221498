// Identity of the controller maker and of the customer the build is made for.
#pragma once

#include <cstdint>

// Customer texts must not claim to be the maker's own.
inline constexpr const char* MakerName = "Tarnex";

// A parameter file that names the maker's own USB vendor id (or none) gets the customer's.
inline constexpr uint16_t MakerUsbVendorId = 0x4E58;  // what factory-new drives report
inline constexpr uint16_t CustomerUsbVendorId = 0x3E90;

// Customer codes whose builds check no firmware release and keep AES off.
inline bool FirmwareChecksOff(uint16_t customerCode) {
    return customerCode == 0 || customerCode == 0x83 || customerCode == 0x90 || customerCode == 0xB4;
}
