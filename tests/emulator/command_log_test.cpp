// The command log keeps the newest kCapacity commands, oldest first, across the point where the
// oldest ones start to go and after a clear.
#include <gtest/gtest.h>

#include "emulator/command_log.h"

namespace {

emu::LogEntry numbered(uint32_t n) {
    emu::LogEntry entry;
    entry.length = n;
    return entry;
}

std::vector<uint32_t> numbers(const emu::CommandLog& log) {
    std::vector<uint32_t> out;
    for (const emu::LogEntry& entry : log.entries()) out.push_back(entry.length);
    return out;
}

TEST(CommandLog, KeepsTheNewestCommandsOldestFirst) {
    constexpr uint32_t kCapacity = emu::CommandLog::kCapacity;
    struct Case {
        uint32_t added;
        uint32_t firstKept;
    };
    const Case cases[] = {{3, 0}, {kCapacity, 0}, {kCapacity + 1, 1}, {kCapacity + 7, 7}, {3 * kCapacity + 5, 2 * kCapacity + 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        emu::CommandLog log;
        for (uint32_t n = 0; n < c.added; ++n) log.add(numbered(n));
        std::vector<uint32_t> expected;
        for (uint32_t n = c.firstKept; n < c.added; ++n) expected.push_back(n);
        EXPECT_TRUE(numbers(log) == expected);
        log.clear();
        EXPECT_TRUE(log.entries().empty());
        for (uint32_t n = 0; n < 2; ++n) log.add(numbered(100 + n));
        EXPECT_EQ(numbers(log), (std::vector<uint32_t>{100, 101}));
    }
}

}  // namespace
