// A command descriptor block under construction: zeroed, of a fixed length, filled field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "device/byte_order.h"

class Cdb {
public:
    explicit Cdb(uint8_t length) : length_(length) {}

    Cdb& set(size_t at, uint8_t value) {
        bytes_[at] = value;
        return *this;
    }
    Cdb& big16(size_t at, uint16_t value) {
        putBig16(&bytes_[at], value);
        return *this;
    }
    Cdb& big32(size_t at, uint32_t value) {
        putBig32(&bytes_[at], value);
        return *this;
    }
    Cdb& little16(size_t at, uint16_t value) {
        putLittle16(&bytes_[at], value);
        return *this;
    }
    Cdb& little32(size_t at, uint32_t value) {
        putLittle32(&bytes_[at], value);
        return *this;
    }
    // Copies count bytes of text (no terminator).
    Cdb& text(size_t at, const char* chars, size_t count) {
        std::memcpy(&bytes_[at], chars, count);
        return *this;
    }

    const uint8_t* data() const { return bytes_.data(); }
    uint8_t length() const { return length_; }

private:
    std::array<uint8_t, 16> bytes_{};
    uint8_t length_;
};

// The 12- and 16-byte forms the commands are sent with.
inline constexpr uint8_t kCdb6 = 6;
inline constexpr uint8_t kCdb12 = 12;
inline constexpr uint8_t kCdb16 = 16;
