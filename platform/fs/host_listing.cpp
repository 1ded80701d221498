/*
 * Reads a folder into find records, sorts them by name and then settles short names in two passes:
 * names that already fit 8.3 are reserved first, and the others get generated aliases that avoid
 * those and each other. The sort must come before the aliases, since it decides which of two
 * similar names gets the lower number. Reserved names are held in upper case, as the aliases are.
 */
#include "platform/fs/host_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "platform/fs/fs.h"

namespace plat::fs {

namespace {

bool isShortNameChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    // strchr also finds the terminating zero, so a zero byte needs its own test.
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

FileTime fromTimespec(const struct statx_timestamp& t) {
    return {t.tv_sec, t.tv_nsec};
}

// The part before the last dot and the part after it; a name without a dot, or whose only dot
// leads, has no extension.
void splitExtension(const std::string& name, std::string& base, std::string& extension) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        base = name;
        extension.clear();
        return;
    }
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
}

// Upper case, characters a short name cannot hold dropped (blanks, dots) or replaced by "_"
// (one for each character of a UTF-8 name).
std::string shortNameChars(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character whose first byte has already been
        // handled, so they add nothing.
        if (c == ' ' || c == '.' || (c & 0xC0) == 0x80) continue;
        out += isShortNameChar(c) ? char(std::toupper(c)) : '_';
    }
    return out;
}

// The alias Windows would generate: up to six characters of the base, "~N", up to three of the
// extension, with N the first number that no other name of the folder uses.
std::string makeAlias(const std::string& name, std::set<std::string>& taken) {
    std::string base, extension;
    splitExtension(name, base, extension);
    base = shortNameChars(base);
    extension = shortNameChars(extension).substr(0, 3);
    // A name of three dots leaves no base and ends up as _~1.
    if (base.empty()) base = "_";
    for (int n = 1;; ++n) {
        std::string tail = "~" + std::to_string(n);
        // The number takes room from the base so that both stay within 8 characters: Long File
        // Name.text gives LONGFI~1.TEX, and with numbers 1 to 9 taken LONGF~10.TEX.
        std::string alias = base.substr(0, 8 - tail.size()) + tail;
        if (!extension.empty()) alias += "." + extension;
        // insert reports false for a name already present, so a clash moves on to the next number,
        // and a free alias is reserved at once.
        if (taken.insert(alias).second) return alias;
    }
}

std::string upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool recordOf(int folderFd, const char* name, FindRecord& record) {
    struct statx st;
    // Flags of 0 follow links: a link is listed with its target's type, size and times, and one
    // whose target is missing fails here.
    if (::statx(folderFd, name, 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return false;
    const bool folder = S_ISDIR(st.stx_mode);
    if (!folder && !S_ISREG(st.stx_mode)) return false;
    record.name = name;
    record.attributes = folder ? kAttrDirectory : kAttrArchive;
    if (name[0] == '.') record.attributes |= kAttrHidden;
    if (!(st.stx_mode & S_IWUSR)) record.attributes |= kAttrReadOnly;
    record.lastWriteTime = fromTimespec(st.stx_mtime);
    record.lastAccessTime = fromTimespec(st.stx_atime);
    // stx_mask tells whether the file system really supplied the birth time.
    record.creationTime = (st.stx_mask & STATX_BTIME) ? fromTimespec(st.stx_btime) : record.lastWriteTime;
    record.size = folder ? 0 : st.stx_size;
    return true;
}

}  // namespace

bool fitsShortName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    std::size_t dot = name.find('.');
    // Without a dot both searches give npos and compare equal, so only a second dot or a leading
    // one is refused here.
    if (dot != name.rfind('.') || dot == 0) return false;
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (dot != std::string::npos && extension.empty()) return false;
    for (unsigned char c : base + extension)
        if (!isShortNameChar(c)) return false;
    return true;
}

std::optional<std::vector<FindRecord>> listFolder(const std::string& folder) {
    std::string path = hostPath(folder);
    if (path.empty()) return std::nullopt;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<FindRecord> records;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        FindRecord record;
        // An entry that vanishes between readdir and statx is left out too, and the rest of the
        // listing stands.
        if (recordOf(::dirfd(dir), entry->d_name, record)) records.push_back(std::move(record));
    }
    ::closedir(dir);
    std::sort(records.begin(), records.end(), [](const FindRecord& a, const FindRecord& b) { return a.name < b.name; });

    std::set<std::string> taken;
    // A real longna~1.txt is reserved as LONGNA~1.TXT, so Long name.txt gets LONGNA~2.TXT.
    for (const FindRecord& r : records)
        if (fitsShortName(r.name)) taken.insert(upper(r.name));
    for (FindRecord& r : records)
        if (!fitsShortName(r.name)) r.shortName = makeAlias(r.name, taken);
    return records;
}

}  // namespace plat::fs
