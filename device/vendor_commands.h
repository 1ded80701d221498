// The controller's device-control commands: LED, security switch, disk status, password, and
// the rest of its vendor command set.
#pragma once

#include <cstdint>

inline constexpr uint32_t kDiskStatusLength = 8;
inline constexpr uint32_t kPasswordRecordLength = 512;
inline constexpr uint32_t kVendor55Length = 2048;

// Sent to a drive that carries the alternative device signature in its inquiry data.
int NT_Vendor1D(uint8_t letter);
// Switches the LED of a passed device; selector 0 letter, 1 drive number, other: 1. Open
// failure: the platform's error code.
int NT_SetLED(int selector, int letterOrDrive);
// The three steps that switch a fingerprint-sensor device into its security mode.
int NT_SwitchSecurityStep1(uint8_t letter);
int NT_SwitchSecurityStep2(uint8_t letter);
int NT_SwitchSecurityStep3(uint8_t letter);
// 0, or the number (1-3) of the first step that failed.
int NT_SwitchToSecurity(uint8_t letter);
// Eight reply bytes; byte 0 is the password state. value goes little-endian into the command.
int NT_GetDiskStatus(uint8_t letter, uint8_t operation, uint32_t value, uint8_t* buffer);
// Sends the 512-byte password record; confirm adds the confirmation value.
int NT_SetPassword(uint8_t letter, uint8_t operation, int confirm, const uint8_t* buffer);

int NT_Vendor30(uint8_t letter);
int NT_Vendor33(uint8_t letter, uint8_t a, uint8_t b);
int NT_Vendor01(uint8_t letter, uint8_t a, uint16_t word);
int NT_Vendor55(uint8_t letter, uint8_t a, uint16_t word, uint8_t c, uint8_t* buffer);
