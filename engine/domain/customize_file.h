// The customer file of a domain drive: the tag "RQWE" and 2048 bytes of data that go into four
// keyed security sectors.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t kCustomizeDataBytes = 2048;
inline constexpr uint32_t kCustomizeFileBytes = 4 + kCustomizeDataBytes;

// The file's data into data (2048 bytes): 0; 2 it does not open as a file; 3 its size is not
// 2052 bytes; 4 reading failed; 5 it reads short or lacks the tag.
int ReadCustomizeFile(const std::string& path, uint8_t* data);
