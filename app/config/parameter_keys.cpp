/*
 * Reads single keys and judges them against a RangedKey or TextKey description. A ranged key is
 * read as text cut to its limit, for the empty and "NA" cases, and then again in full as a number
 * for the range check, before it is stored as text. A refusal returns the key's own code and
 * leaves stored unchanged.
 */
#include "app/config/parameter_keys.h"

#include <cstdio>
#include <strings.h>

#include "records/maker_identity.h"
#include "app/config/parse_number.h"
#include "app/config/text_trim.h"
#include "platform/ini/ini.h"

namespace {

// Long enough for any number a person writes into a parameter file.
constexpr std::size_t NumberTextSize = 4096;

bool accepts(const RangedKey& key, int64_t value) {
    if (key.restOfDevice && value == 999999999) return true;
    bool inRange = (value >= key.low && value <= key.high) || value == key.alsoAccepted;
    // The product is formed in 64 bits: with 2048 sectors per unit, 2097151 passes and 2097152 is
    // refused. The rest-of-device value has left above and skips this check.
    return inRange && value * key.sectorsPer <= int64_t{UINT32_MAX};
}

std::string format(StoredAs stored, int64_t value, const std::string& asRead) {
    char text[24];
    unsigned v = static_cast<unsigned>(value);
    switch (stored) {
    // The width is a minimum: 5 gives "0x05", while 0x951 still gives "0x951".
    case StoredAs::Hex2: std::snprintf(text, sizeof text, "0x%02X", v); break;
    case StoredAs::Hex4: std::snprintf(text, sizeof text, "0x%04X", v); break;
    case StoredAs::Decimal: std::snprintf(text, sizeof text, "%u", v); break;
    case StoredAs::AsRead: return asRead;
    }
    return text;
}

bool beginsWithMakerName(const std::string& text) {
    std::string_view maker = MakerName;
    return text.size() >= maker.size() && strncasecmp(text.c_str(), maker.data(), maker.size()) == 0;
}

}  // namespace

std::string ReadKeyText(const std::string& path, const char* section, const char* key, std::size_t limit,
                        const std::string& whenMissing) {
    // The extra one leaves room for a terminator, so limit counts characters only.
    return plat::ini::readString(path, section, key, whenMissing, limit + 1);
}

int64_t ReadKeyNumber(const std::string& path, const char* section, const char* key, int64_t fallback) {
    std::string text = plat::ini::readString(path, section, key, "", NumberTextSize);
    if (TrimmedView(text).empty()) return fallback;
    return LeadingNumber(text).value_or(0);
}

uint8_t ReadRangedKey(const std::string& path, const RangedKey& key, std::string& stored, uint8_t* given) {
    std::string text = Trimmed(ReadKeyText(path, key.section, key.key, key.limit, key.whenMissing));
    if (given) *given = text.empty() ? 0 : 1;
    if (text.empty()) {
        if (key.refuseEmpty) return key.code;
        stored = key.whenEmpty;
        return 0;
    }
    // Only the beginning counts, so "NAND" is stored as "NA" too.
    if (key.acceptsNA && text.starts_with("NA")) {
        stored = "NA";
        return 0;
    }
    // A text that is no number is refused, as a number out of range is; texts stored as read
    // go on to their converter, which refuses them.
    if (key.stored != StoredAs::AsRead && !LeadingNumber(text)) return key.code;
    // ReadKeyNumber does not know whenMissing and would find an absent key empty, so the number of
    // that text is handed over as the fallback.
    int64_t fallback = LeadingNumber(key.whenMissing).value_or(0);
    int64_t value = ReadKeyNumber(path, key.section, key.key, fallback);
    if (!accepts(key, value)) return key.code;
    stored = format(key.stored, value, text);
    return 0;
}

uint8_t ReadTextKey(const std::string& path, const TextKey& key, std::string& stored) {
    std::string text = ReadKeyText(path, key.section, key.key, key.limit);
    if (text.empty()) {
        stored = key.whenEmpty;
        return 0;
    }
    // Blanks still around the text count towards maxLength, whereas cutTo below shortens the
    // trimmed text without refusing it.
    if (key.maxLength && text.size() > key.maxLength) return key.code;
    if (key.refuseMakerName && beginsWithMakerName(text)) return key.code;
    stored = Trimmed(text);
    if (key.cutTo && stored.size() > key.cutTo) stored.resize(key.cutTo);
    return 0;
}
