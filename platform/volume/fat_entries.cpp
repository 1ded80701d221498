/*
 * Turns the raw 32-byte records of a FAT directory into entries with UTF-8 long names, or 8.3
 * names where no valid long name exists. parseEntries makes one pass and carries the long name
 * gathered so far, with its checksum, from record to record until a short entry takes it or
 * another record drops it. The text helpers work on single names and keep no state.
 */
#include "platform/volume/fat_entries.h"

#include <cctype>

namespace plat::volume {

std::string lowered(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

namespace {

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string utf8Of(const std::u16string& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) {
            // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        appendUtf8(out, u);
    }
    return out;
}

std::string trimmedRight(const uint8_t* p, size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    // For a field of spaces alone the search gives npos, and npos + 1 is 0, so the whole text is
    // erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The 8.3 name; with the case bits of byte 12 (base 0x08, extension 0x10 in lower case) as
// Windows shows it.
std::string shortNameText(const uint8_t* e, bool withCase) {
    std::string base = trimmedRight(e, 8);
    // 0xE5 as a first byte marks a deleted entry, so a name that really starts with it is stored
    // with 0x05.
    if (!base.empty() && uint8_t(base[0]) == 0x05) base[0] = char(0xE5);
    std::string ext = trimmedRight(e + 8, 3);
    if (withCase && (e[12] & 0x08)) base = lowered(base);
    if (withCase && (e[12] & 0x10)) ext = lowered(ext);
    return ext.empty() ? base : base + "." + ext;
}

}  // namespace

// The entries of a directory's bytes: long names gathered from the long-name entries that
// precede each short entry (and whose checksum matches it).
std::vector<DirectoryEntry> parseEntries(const std::vector<uint8_t>& bytes, std::string* label) {
    static constexpr int kChars[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    std::vector<DirectoryEntry> entries;
    std::u16string longName;
    int expectedChecksum = -1;
    for (size_t at = 0; at + 32 <= bytes.size(); at += 32) {
        const uint8_t* e = &bytes[at];
        if (e[0] == 0) break;
        if (e[0] == 0xE5) {
            longName.clear();
            continue;
        }
        if (e[11] == 0x0F) {
            // Bit 0x40 marks the piece with the name's end, which is stored first, so a new name
            // starts here.
            if (e[0] & 0x40) longName.clear();
            std::u16string part;
            for (int k = 0; k < 13; ++k) {
                char16_t u = char16_t(u16At(e + kChars[k]));
                if (u == 0 || u == 0xFFFF) break;
                part += u;
            }
            // The pieces are stored back to front, so each one goes before what was gathered.
            longName = part + longName;
            expectedChecksum = e[13];
            continue;
        }
        if (e[11] & 0x08) {
            if (label && label->empty() && !(e[11] & 0x10)) *label = trimmedRight(e, 11);
            longName.clear();
            continue;
        }
        uint8_t sum = 0;
        // The sum is rotated right by one bit before each byte is added: 0x41, then 'B' (0x42),
        // gives 0xA0 + 0x42 = 0xE2.
        for (int i = 0; i < 11; ++i) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + e[i]);
        DirectoryEntry entry;
        entry.shortName = shortNameText(e, false);
        entry.name = !longName.empty() && sum == expectedChecksum ? utf8Of(longName) : shortNameText(e, true);
        entry.attributes = e[11];
        entry.size = u32At(e + 28);
        entry.firstCluster = u16At(e + 26) | (u16At(e + 20) << 16);
        // The long name belongs to this entry alone and must not reach the next one.
        longName.clear();
        if (entry.shortName == "." || entry.shortName == "..") continue;
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace plat::volume
