// The units of a flash image that were erased after they were last written: the drive reads
// them as zeros while the image file still holds what was written there before. An erase only
// marks them, so that a drive erased at every Start does not write zeros over all it holds, only
// to write its new data over the zeros; the image gives up what is still marked when it closes.
// The marks lie in a file of their own (one byte per unit), mapped shared, so that each one is in
// the file the moment it is made and a program that dies leaves them for the next to go on from.
// The file exists only while units are marked. Not thread-safe: the image serialises its use.
#pragma once

#include <cstdint>
#include <string>

namespace emu {

class EraseMap {
public:
    static constexpr uint32_t kUnitBytes = 4096;

    EraseMap() = default;
    EraseMap(const EraseMap&) = delete;
    EraseMap& operator=(const EraseMap&) = delete;
    ~EraseMap();

    // Takes up the marks an earlier program left in path, if there are any. False when that
    // file cannot be read, was made for another number of units, or holds more than marks.
    bool open(const std::string& path, uint64_t units);

    uint64_t marked() const { return marked_; }
    bool isMarked(uint64_t unit) const { return map_ != nullptr && map_[unit] != 0; }
    // The first unit from `from` on that is (or is not) marked; the number of units when none is.
    uint64_t next(uint64_t from, bool marked) const;
    // Marks the units [first, end); 0, or an errno value.
    int mark(uint64_t first, uint64_t end);
    // Unmarks the units [first, end); with the last mark gone, the file goes too.
    void unmark(uint64_t first, uint64_t end);

private:
    int create();
    void remove();

    std::string path_;
    uint64_t units_ = 0;
    uint8_t* map_ = nullptr;
    uint64_t marked_ = 0;
};

}  // namespace emu
