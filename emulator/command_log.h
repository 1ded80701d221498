// The commands a drive received, oldest first, for tests to inspect. Bounded: the oldest
// entries go once kCapacity is reached.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace emu {

struct LogEntry {
    uint8_t lun = 0;
    std::array<uint8_t, 16> cdb{};
    uint32_t cdbLength = 0;
    int direction = 0;
    uint32_t length = 0;
    uint32_t timeoutSeconds = 0;
    int transportError = 0;
    uint8_t status = 0;
    uint32_t transferred = 0;
};

class CommandLog {
public:
    static constexpr size_t kCapacity = 65536;
    void add(const LogEntry& entry);
    std::vector<LogEntry> entries() const { return {entries_.begin(), entries_.end()}; }
    void clear() { entries_.clear(); }

private:
    std::deque<LogEntry> entries_;
};

}  // namespace emu
