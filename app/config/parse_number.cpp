/*
 * Reads numbers out of setting texts in two layers. LeadingNumber finds sign, base and digits in
 * 64 bits; ParseNumber adds the 32-bit range check and the result codes.
 */
#include "app/config/parse_number.h"

#include <cctype>

#include "app/config/text_trim.h"

namespace {

// Above the 32-bit range, so a clamped number still fails ParseNumber's check, and small enough
// that one more step (times 16 plus 15) cannot overflow int64_t.
constexpr int64_t Saturation = int64_t{1} << 40;

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

}  // namespace

std::optional<int64_t> LeadingNumber(std::string_view text) {
    text = TrimmedView(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // Needs a hexadecimal digit after the "x": "0x1F" gives 31, while "0xZ" stays decimal and
    // gives 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && digitValue(text[2], 16) >= 0) {
        base = 16;
        text.remove_prefix(2);
    }
    int64_t value = 0;
    std::size_t digits = 0;
    for (char c : text) {
        int d = digitValue(c, base);
        if (d < 0) break;
        value = value * base + d;
        if (value > Saturation) value = Saturation;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return negative ? -value : value;
}

int ParseNumber(std::string_view text, int32_t* out) {
    if (!out) return 1;
    *out = 0;
    if (TrimmedView(text).empty()) return 0;
    std::optional<int64_t> n = LeadingNumber(text);
    // Both signed and unsigned 32-bit values pass: "-1" and "0xFFFFFFFF" each end up as -1 in out.
    if (!n || *n < INT32_MIN || *n > int64_t{UINT32_MAX}) return 2;
    *out = static_cast<int32_t>(static_cast<uint32_t>(*n));
    return 0;
}
