/*
 * Writes trace lines to a log file and the debug channel, and converts zero-terminated UTF-16 text
 * to UTF-8.
 */
#include <fstream>

#include "device/usb_tree/usb_device_tree.h"
#include "platform/fs/fs.h"
#include "platform/sys/debug.h"

void WriteLogLine(const std::string& message) {
    // The temporary stream closes at the end of the statement, so the line is handed to the file
    // before the debug output. Binary mode keeps "\r\n" as written.
    std::ofstream(plat::fs::hostPath(".\\log.txt"), std::ios::app | std::ios::binary) << message << "\r\n";
    // Passed through "%s" so that a percent sign in the message is not taken as a format.
    plat::debugOut("%s", message.c_str());
}

// UTF-8; a unit of a broken surrogate pair becomes U+FFFD.
std::string WideToAnsi(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; p && *p; ++p) {
        char32_t c = *p;
        // p[1] is at worst the terminating zero, because *p is not zero.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string WideToOem(const char16_t* text) { return WideToAnsi(text); }
