/*
 * Reads a number with a fallback and looks for a character in a text.
 */
#include <cstring>

#include "app/config/parse_number.h"
#include "app/config/small_helpers.h"
#include "app/config/text_trim.h"

int StrToIntDefault(const std::string& text, int def) {
    int32_t value = 0;
    // ParseNumber accepts an empty text as 0, so emptiness is tested separately to return def.
    if (TrimmedView(text).empty() || ParseNumber(text, &value) != 0) return def;
    return value;
}

int CharInText(char c, const char* text) {
    if (!text) return 1;
    // strchr would match the terminator for 0 and report it as found.
    if (c == 0) return 2;
    return std::strchr(text, c) ? 0 : 15;
}
