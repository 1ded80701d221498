/*
 * Reads the default key and chain from the settings as hexadecimal text, through one shared parser
 * that yields a whole block or nothing.
 */
#include "media/aes/aes_settings.h"

#include <string>

#include "platform/sys/settings.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<AesSettingBlock> block(const char* key) {
    const std::string text = plat::setting(key, "");
    AesSettingBlock bytes{};
    // Sixteen bytes take exactly 32 digits; other lengths are refused, not cut or padded.
    if (text.size() != 2 * bytes.size()) return std::nullopt;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexDigit(text[2 * i]), low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The digits '3' and 'a' give 3 << 4 | 10, which is 0x3A.
        bytes[i] = uint8_t(high << 4 | low);
    }
    return bytes;
}

}  // namespace

std::optional<AesSettingBlock> AesDefaultKey() { return block("AesDefaultKey"); }
std::optional<AesSettingBlock> AesDefaultChain() { return block("AesDefaultChain"); }
