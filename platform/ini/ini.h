// Profile files (INI) read and written the way the system's parameter, result and serial-number
// files expect: the value is the text after the first "=", blanks and one pair of enclosing quotes
// removed; section and key names match ignoring case, the first match wins; a present key with an
// empty value reads as "". Paths are the system's own texts ("\" and ".\" allowed), resolved by
// plat::fs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::ini {

// The value of [section] key, or fallback when the file, the section or the key is missing.
// The result is cut to size - 1 characters (size 0 gives "").
std::string readString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& fallback, std::size_t size = 4096);

// True when the file holds [section] key (with any value, empty included).
bool hasKey(const std::string& path, const std::string& section, const std::string& key);

// The value of [section] key as a number: optional sign, decimal or "0x" hexadecimal, read up
// to the first character that is no digit; a text that is no number gives 0, a missing key gives
// fallback; negative values wrap to 32 bits.
uint32_t readInt(const std::string& path, const std::string& section, const std::string& key,
                 int64_t fallback);

// Sets [section] key = value, keeping every other line; creates the file (not its folder) and the
// section when missing. The file is replaced through a temporary file and a rename, and writes of
// the whole process are serialised. Returns false on failure.
bool writeString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value);

// Holds an exclusive lock across processes on a file that keeps counters (serial numbers):
// two tool processes on one computer never interleave their read-advance-write.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    bool locked() const { return fd_ >= 0; }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace plat::ini
