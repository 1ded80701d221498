// Small checks made on a drive before it is trusted: its pages, serial prefix, firmware kind,
// flash-type bytes and the drive types of its letters. Each reads what it needs and answers
// with a small number (0 passes); none changes anything on the drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kSerialTextSize = 128;  // callers' buffer for a decoded serial

// The serial number of an information page (length byte 96, characters interleaved at 98-121),
// at most the 24 characters its field holds, zero-terminated into out (size bytes).
void DecodeSerialText(const uint8_t* page, char* out, std::size_t size);

// 0 when code is 7, when the page has no serial number (byte 16 is 0), or when the serial
// begins with the two upper-case hexadecimal digits of code; else 1. out (kSerialTextSize
// bytes, may be null) receives the decoded serial.
int CheckSerialPrefix(char* out, const uint8_t* page, uint16_t code);
// 0 no "INFO" page, or one with the signature and mode 3 or 0xFF; 1 read failure; 2 no
// signature; 16 another mode.
int CheckInfoBlockMode(int letterOrDrive, int physical);
// 0 all letters have the expected types; 1 count 0 or a null pointer; 2 a drive type other than
// removable, CD-ROM or fixed; 3 a removable drive of unknown media; LUN x 16 + 3 for the first
// LUN whose type differs.
int CheckLunDriveTypes(int lunCount, const uint8_t* letters, const uint8_t* expectedTypes);
// 0; 1 read failure; 2 no signature; 17 flash type differs (only in the high nibble when exact
// is not 1); 18 second byte differs.
int CheckFlashTypeBytes(int physical, int exact, int letterOrDrive, uint8_t expectedType, uint8_t expectedSecond);
// 0; 1 read failure; 2 no signature; 3 flash-count code not in the pair table; 17 mapped value
// differs.
int CheckInfoPage(int physical, int letterOrDrive, uint8_t expected);
// 0 the drive runs its burner code (no firmware); 2 it does not; kBurnerInquiryFailed (1)
// INQUIRY failed.
inline constexpr int kBurnerInquiryFailed = 1;
int IsBurnerFirmware(int physical, int letterOrDrive);
// 0 a sample device; 255 not; 1 read failure; 2 no signature.
int IsSampleDevice(int physical, int letterOrDrive);
// Sectors of a file rounded up to whole units (at least 2048 sectors): 0; 1 null path or output
// or unit 0; 255 the size cannot be read or its count does not fit 32 bits.
int FileSizeToSectors(const char* path, uint32_t unitSectors, uint32_t* sectors);
// base + 4 x the position of port in the 16-entry table, entering it at the first free entry
// (999).
int AssignHubPortSlot(int* hubPorts, int base, int port);
