// Loading of the selected parameter file at every Start: the checks before the reader, the
// derived values after it, the PC number and the per-computer serial-number file.
#pragma once

#include <cstdint>
#include <string>

// 0 loaded; 1 the file does not open; 2 [Advance] "Tick" is not 1; 3 the parameter type is not
// this build's; 4 the reader refused a key; 5 the PC number is above 255; 6 the serial-number
// file cannot be read or written; 7 the serial-number prefix is longer than the serial number
// leaves room for; 255 a sequencer type other than 1. errorText says why.
int LoadParameters(uint8_t qcFlag, std::string& errorText);

// The leading hexadecimal digits of a serial-number prefix, at most 12, upper-cased.
std::string SerialPrefixDigits(const std::string& text);
