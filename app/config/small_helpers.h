// Small helpers of the start-up, the parameter reader and the device pages.
#pragma once

#include <cstdint>
#include <string>

// 0 when path names a regular file (looked for twice, 10 ms apart), else 1. No wildcards.
int FileExists(std::string path);

// The number of a decimal or "0x" hexadecimal text, or def when the text holds no number.
int StrToIntDefault(const std::string& text, int def);

// *out := the file's size in 512-byte sectors, rounded up to whole 2048-sector units.
// 0; 1 null argument; 2 the file is missing or no regular file.
int ImageSizeToSectors(const char* path, uint64_t* out);

// Compares the last four characters of path with the first four of ending, letter case ignored.
// 0 equal; 1 null argument; 2 path shorter than 4; 3 different.
int HasExtension(const char* path, const char* ending);

// 0 c occurs in text; 1 null text; 2 c is 0; 15 not found.
int CharInText(char c, const char* text);

// Copies the serial-number characters of an "INFO" page into text when byte 16 is set: up to 24
// characters, the first and then the second bytes of the twelve 16-bit units from byte 98.
// Writes no terminator. Returns 0.
int ExtractSerialText(const uint8_t* page, char* text);
