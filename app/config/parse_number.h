// Numbers in parameter-file texts: an optional sign, then decimal digits or "0x" and hexadecimal
// digits; reading stops at the first character that does not belong to the number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The converters' reading of a stored text. out missing: 1. Otherwise out := 0 first; a text that
// is empty after trimming gives 0; a number gives 0 and out := the number; anything else, and a
// number that does not fit 32 bits (below -2^31 or above 0xFFFFFFFF), gives 2.
int ParseNumber(std::string_view text, int32_t* out);

// The leading number of a text (white space in front skipped), nullopt when there is none.
// Values too large for any setting saturate at +-2^40 instead of wrapping.
std::optional<int64_t> LeadingNumber(std::string_view text);
