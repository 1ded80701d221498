// Byte strings of the state file as hexadecimal text: two digits a byte, written in lower case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace emu {

inline std::string hexOf(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False unless the text is exactly 2 x count hexadecimal digits.
inline bool bytesOf(const std::string& text, uint8_t* bytes, size_t count) {
    if (text.size() != 2 * count) return false;
    for (size_t i = 0; i < count; ++i) {
        const int high = hexDigit(text[2 * i]), low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

template <size_t N>
std::string hexOf(const std::array<uint8_t, N>& bytes) {
    return hexOf(bytes.data(), N);
}

template <size_t N>
bool bytesOf(const std::string& text, std::array<uint8_t, N>& bytes) {
    return bytesOf(text, bytes.data(), N);
}

}  // namespace emu
