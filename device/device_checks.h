// Whether a drive belongs to this controller family: its registry form, its inquiry signature
// and the controller code of its information block.
#pragma once

#include <cstdint>

// Controller codes the search accepts, ended by 0.
extern const uint16_t ICCodeTable[2];

// Inquiry signatures (44-byte standard inquiry data).
inline constexpr const char* kSignatureRevision = "VOLK";       // bytes 32-35
inline constexpr const char* kSignatureVendor = "VOLK5580";     // bytes 36-43
inline constexpr const char* kSignatureAlternative = "FFAP1234";  // bytes 36-43; gets 06 1D
inline constexpr const char* kBurnerProduct = "K457 FW BURNER";  // bytes 16-29
// Inquiry products of a controller that runs no firmware: its boot code, its burner.
inline constexpr const char* kBootCodeProduct = "K461 PRAM";
inline constexpr const char* kFirmwareBurnerProduct = "K461 FW BURNER";

// A drive that runs its boot code or burner instead of firmware.
bool IsBootOrBurnerInquiry(const uint8_t* inquiry);

bool HasAlternativeSignature(const uint8_t* inquiry);
bool IsBurnerInquiry(const uint8_t* inquiry);

// 0 a drive of this family; -2 another drive; 1 null out; 2 no MountedDevices key; 3 no value
// for the letter; 4 a value of another kind; or the INQUIRY result. out is always set to 0.
int IsSupportedDevice(int letterOrDrive, int physical, int* out);
// 0; 1 information block not readable; 16 controller not supported.
int CheckICType(int letterOrDrive, int physical);
bool IsSupportedIC(uint16_t code);
// The burner-firmware variant of CheckICType: 0 (out 1 for a drive in its boot code); 1 null
// out; 2 INQUIRY failed; 15 burner firmware; 3 no information block; 4 no signature; 5 not in
// the burner code list.
int CheckBurnerIC(int letterOrDrive, int physical, int* out);
