// Reading single keys of a parameter file the way both readers do: texts cut to a read limit and
// trimmed, numbers read in full and never wrapped, ranged numbers refused outside their range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/config/parameter_error_labels.h"

inline constexpr std::size_t NameLimit = 259;   // file and folder names, password, customize file
inline constexpr std::size_t TextLimit = 254;   // every other text
inline constexpr std::size_t ShortLimit = 9;    // FormatType, FC1, FC2, firmware version and date
inline constexpr std::size_t LibraryLimit = 49; // library name and RSADisable

// The text of [section] key, cut to limit characters, as the profile functions give it (blanks
// and one pair of quotes around the value removed); whenMissing when the key is absent.
std::string ReadKeyText(const std::string& path, const char* section, const char* key, std::size_t limit,
                        const std::string& whenMissing = "");

// The number of [section] key in full; fallback when the key is absent or has no value, 0 when
// its value is no number.
int64_t ReadKeyNumber(const std::string& path, const char* section, const char* key, int64_t fallback);

// How an accepted ranged number is stored.
enum class StoredAs { Hex2, Hex4, Decimal, AsRead };

struct RangedKey {
    const char* section;
    const char* key;
    uint8_t code;                       // result when refused
    int64_t low = 0;
    int64_t high = 0;
    StoredAs stored = StoredAs::Decimal;
    std::size_t limit = TextLimit;
    bool refuseEmpty = false;           // an empty text (missing, or present without a value) is refused
    const char* whenEmpty = "";         // otherwise the stored text of an empty key
    const char* whenMissing = "";       // text of an absent key, read on as the value
    std::optional<int64_t> alsoAccepted = std::nullopt;  // one more accepted value outside low-high
    uint32_t sectorsPer = 1;            // sectors per unit: the value times this must fit 32 bits
    bool restOfDevice = false;          // 999999999 means the rest of the device (no conversion)
    bool acceptsNA = false;             // a text beginning with "NA" is stored as "NA"
};

// Reads a ranged number: 0 and stored := its text, or the key's code. given (when not null) := 1
// when the key had a text.
uint8_t ReadRangedKey(const std::string& path, const RangedKey& key, std::string& stored,
                      uint8_t* given = nullptr);

struct TextKey {
    const char* section;
    const char* key;
    uint8_t code = ParameterError::None;  // result when refused
    std::size_t limit = TextLimit;
    const char* whenEmpty = "";           // stored untrimmed
    std::size_t maxLength = 0;            // longer texts (before trimming) are refused; 0 = any
    bool refuseMakerName = false;         // texts beginning with the maker's name are refused
    std::size_t cutTo = 0;                // the trimmed text is cut to this length; 0 = not cut
};

// Reads a text: 0 and stored := the text, or the key's code.
uint8_t ReadTextKey(const std::string& path, const TextKey& key, std::string& stored);
