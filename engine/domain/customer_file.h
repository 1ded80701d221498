// The customer file that the keyed security sectors hold: exactly 2052 bytes, the tag "RQWE"
// followed by 2048 bytes (four sectors) of data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kCustomerFileLength = 2052;
inline constexpr size_t kCustomerDataLength = 2048;
using TCustomerData = std::array<uint8_t, kCustomerDataLength>;

// 0 with data := the file's data bytes; 1 no key or an empty path; 2 the file cannot be opened;
// 3 its size is not 2052 bytes; 4 reading fails; 5 fewer bytes read, or another tag.
int ReadCustomerFile(const uint8_t* key, const std::string& path, TCustomerData& data);
