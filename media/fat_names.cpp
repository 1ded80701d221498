/*
 * Turns a host directory record into the bytes of FAT directory entries. MakeShortName produces
 * the 11-byte name and, where needed, the UTF-16 long name; the checksum of those 11 bytes then
 * ties the long-name entries to their short entry, so the short name must be final before it is
 * taken. SetEntryAttributesAndTimes fills in the short entry's metadata. The functions share no
 * state.
 */
#include "media/fat_names.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "device/byte_order.h"

namespace {

std::string upper(const std::string& text) {
    std::string out = text;
    // The cast matters for bytes above 0x7F, since toupper is undefined for negative values.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool needsLongName(const std::string& name) {
    int dots = 0;
    for (unsigned char c : name) {
        if (c >= 'a' && c <= 'z') return true;
        // strchr also finds the terminating zero of its list, so a zero byte has to be excluded
        // separately.
        if (std::strchr("+,;=[] ", c) != nullptr && c != 0) return true;
        if (c == '.') ++dots;
    }
    return dots > 1;
}

// FAT date and time in local time; times before 1980 (which FAT cannot hold) become 1980-01-01.
void fatDateTime(const plat::fs::FileTime& t, uint16_t& date, uint16_t& time) {
    time_t seconds = time_t(t.seconds);
    struct tm local;
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 80) {
        // Year 0, month 1, day 1; a time that localtime_r cannot convert ends here too.
        date = (1 << 5) | 1;
        time = 0;
        return;
    }
    int year = local.tm_year - 80;
    // The year field has seven bits, so 2107 is the last year it can hold.
    if (year > 127) year = 127;
    // 2024-03-15 becomes 44 << 9 | 3 << 5 | 15, which is 0x586F. The time below stores seconds
    // halved, so odd seconds are lost.
    date = uint16_t((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

void appendUtf16(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out += char16_t(cp);
        return;
    }
    cp -= 0x10000;
    // Code points above 0xFFFF become a surrogate pair: U+1F600 gives D83D and DE00.
    out += char16_t(0xD800 + (cp >> 10));
    out += char16_t(0xDC00 + (cp & 0x3FF));
}

// The 11 name bytes of a short name text: a file splits at its last dot, a folder at its first;
// a name without a dot, or one that begins with one, fills the 11 bytes from the start.
void ShortNameBytes(const std::string& text, bool isFolder, uint8_t* out) {
    std::memset(out, ' ', 11);
    // "A.B.TXT" as a file gives base "A.B" and extension "TXT"; as a folder it gives "A" and
    // "B.T".
    std::size_t dot = isFolder ? text.find('.') : text.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        std::memcpy(out, text.data(), text.size() < 11 ? text.size() : 11);
        return;
    }
    std::string base = text.substr(0, dot).substr(0, 8);
    std::string extension = text.substr(dot + 1).substr(0, 3);
    std::memcpy(out, base.data(), base.size());
    std::memcpy(out + 8, extension.data(), extension.size());
}

}  // namespace

std::u16string Utf16FromHost(const std::string& name) {
    std::u16string out;
    for (std::size_t i = 0; i < name.size();) {
        unsigned char c = name[i];
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // begin a character.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool valid = extra >= 0 && i + extra < name.size();
        for (int k = 1; valid && k <= extra; ++k) {
            unsigned char d = name[i + k];
            if ((d & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!valid || cp > 0x10FFFF) {
            out += char16_t(0xFFFD);
            // Moves on by a single byte, so decoding resumes at the next possible lead byte. A
            // name ending in the cut-off sequence E2 82 yields two replacement characters.
            ++i;
            continue;
        }
        appendUtf16(out, cp);
        i += 1 + extra;
    }
    return out;
}

bool FitsFatName(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("\"*/:<>?\\|", c) != nullptr) return false;
    return true;
}

TEntryNames MakeShortName(const plat::fs::FindRecord& record) {
    TEntryNames names{};
    const bool hasAlias = !record.shortName.empty();
    ShortNameBytes(upper(hasAlias ? record.shortName : record.name), record.isDirectory(), names.Short);
    // A record with an alias keeps its long name even if the name would fit the short form,
    // because the short bytes came from the alias.
    if (hasAlias || needsLongName(record.name)) names.Long = Utf16FromHost(record.name);
    return names;
}

uint8_t LongNameChecksum(const uint8_t* shortName) {
    uint8_t sum = 0;
    // Rotates the 8-bit sum right by one and adds the next byte, dropping the carry; a sum of 0x01
    // rotates to 0x80.
    for (int i = 0; i < 11; ++i) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + shortName[i]);
    return sum;
}

std::vector<uint8_t> MakeLongNameEntry(const std::u16string& longName, uint8_t checksum) {
    static constexpr int kCharOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    // Thirteen characters fill one entry, fourteen need two, and an empty name gives none.
    const std::size_t count = (longName.size() + 12) / 13;
    std::vector<uint8_t> entries(count * kDirEntryBytes, 0);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t sequence = count - n;  // written from the last part of the name down
        uint8_t* e = entries.data() + n * kDirEntryBytes;
        // 0x40 marks the entry with the end of the name, which is stored first: two entries are
        // numbered 0x42 and 0x01.
        e[0] = uint8_t(sequence | (n == 0 ? 0x40 : 0));
        e[11] = 0x0F;
        e[13] = checksum;
        for (int k = 0; k < 13; ++k) {
            std::size_t at = (sequence - 1) * 13 + k;
            // One zero unit ends the name and 0xFFFF fills the rest. A name that fills its last
            // entry exactly gets neither.
            uint16_t unit = at < longName.size() ? longName[at] : at == longName.size() ? 0x0000 : 0xFFFF;
            putLittle16(e + kCharOffsets[k], unit);
        }
    }
    return entries;
}

// Leaves the name bytes and the start cluster fields at 20 and 26 untouched, so the caller has to
// set them.
void SetEntryAttributesAndTimes(uint8_t* entry, const plat::fs::FindRecord& record) {
    using namespace plat::fs;
    entry[11] =
        uint8_t(record.attributes & (kAttrDirectory | kAttrHidden | kAttrReadOnly | kAttrSystem | kAttrArchive));
    uint16_t date, time;
    fatDateTime(record.creationTime, date, time);
    entry[13] = 0;
    putLittle16(entry + 14, time);
    putLittle16(entry + 16, date);
    fatDateTime(record.lastAccessTime, date, time);
    // FAT keeps no time of day for the last access, so just the date is stored.
    putLittle16(entry + 18, date);
    fatDateTime(record.lastWriteTime, date, time);
    putLittle16(entry + 22, time);
    putLittle16(entry + 24, date);
    // A folder's size field is 0 in FAT, whatever the host reports.
    putLittle32(entry + 28, record.isDirectory() ? 0 : uint32_t(record.size));
}
