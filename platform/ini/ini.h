// Profile files (INI) read and written the way the system's parameter, result and serial-number
// files expect: the value is the text after the first "=", blanks and one pair of enclosing quotes
// removed; section and key names match ignoring case, the first match wins; a present key with an
// empty value reads as "". Paths are the system's own texts ("\" and ".\" allowed), resolved by
// plat::fs. A file read again while its status (inode, size, modification and change times)
// is what it was at the last read is taken from that read instead of being opened and read anew;
// a write or a replacement always changes the change time on file systems with fine-grained
// times (ext4, tmpfs and the like); on one with coarse times, a change in place that keeps the
// size within the same tick as the last read would not show until the next change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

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

// The value of [section] key as readInt reads it, but nullopt when the file, the section or the
// key is missing, or the value is empty or does not begin with a number: for values whose loss
// must not pass as 0 (counters).
std::optional<uint32_t> readNumber(const std::string& path, const std::string& section,
                                   const std::string& key);

// Sets [section] key = value, keeping every other line; creates the file (not its folder) and the
// section when missing. The file is replaced through a temporary file and a rename, both on the
// disk before the call returns (file and folder synced); writes of the whole process are
// serialised. A file without write permission for its owner, or one the caller may not write,
// is not replaced. Returns false on failure.
bool writeString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value);

struct Entry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets several keys, in order, with one replacement of the file: all of them or none.
bool writeStrings(const std::string& path, const std::vector<Entry>& entries);

// The call that writes the bytes of every file replacement (::write unless a test puts another,
// for a full disk or a failing medium); nullptr restores ::write.
using WriteFunction = ssize_t (*)(int fd, const void* data, size_t length);
void setWriteFunction(WriteFunction write);

// Holds an exclusive lock across processes on a file that keeps counters (serial numbers):
// two tool processes on one computer never interleave their read-advance-write. While it is held,
// every read of the file in this process opens and reads it.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    bool locked() const { return fd_ >= 0; }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
    std::string file_;
};

}  // namespace plat::ini
