// Multi-byte fields of request blocks, replies and on-disk records, shared by the host side and
// the controller model.
#pragma once

#include <cstdint>

// Stores and reads 16- and 32-bit integers a byte at a time, so neither the host's byte order nor
// the pointer's alignment matters. The 32-bit writers leave each half of the value to the 16-bit
// writer. Callers guarantee two or four bytes at the pointer.
inline void putLittle16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLittle32(uint8_t* p, uint32_t v) {
    putLittle16(p, static_cast<uint16_t>(v));
    putLittle16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void putBig16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void putBig32(uint8_t* p, uint32_t v) {
    putBig16(p, static_cast<uint16_t>(v >> 16));
    putBig16(p + 2, static_cast<uint16_t>(v));
}
inline uint16_t little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t little32(const uint8_t* p) {
    // The top byte is widened to unsigned first, since an int shifted by 24 could run into the
    // sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t big16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t big32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
