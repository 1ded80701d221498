// The pattern the read/write tests write into the regions they borrow from the drive: the
// program's "IDBLOCK" resource 186, 8 KB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr const char* kTestPatternType = "IDBLOCK";
inline constexpr unsigned kTestPatternId = 186;
inline constexpr std::size_t kTestPatternSize = 8192;

// The bytes of the program's resource of this type and id; empty when the program has none.
std::span<const uint8_t> FindPatternResource(const char* type, unsigned id);
