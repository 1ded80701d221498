// The commands a drive received, oldest first, for tests to inspect. Bounded: the oldest
// entries go once kCapacity is reached. A ring in one array, so that a drive that has taken
// kCapacity commands logs every further one without allocating.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
    std::vector<LogEntry> entries() const;
    void clear();

private:
    std::vector<LogEntry> entries_;
    size_t oldest_ = 0;  // once the ring is full: the index of its oldest entry
};

}  // namespace emu
