// Tables of the exact command a wrapper sends (CDB bytes and length, direction, data length,
// time-out, and the pause after it where it has one), and the loop that holds every row of a
// table against the command log of the drive the row's command reaches.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace golden {

constexpr int kOut = 0, kIn = 1, kNone = 2;
constexpr bool kByDrive = true;

struct Golden {
    const char* wrapper;
    std::function<int(uint8_t* buffer)> call;
    std::vector<uint8_t> cdb;
    int direction;
    uint32_t length;
    uint32_t timeoutSeconds = 10;
    bool byDrive = false;                             // the physical drive's log holds it, not the letter's
    std::optional<uint64_t> pauseMs = std::nullopt;  // the pause after the command, where it has one
};

// A CDB of `size` bytes that starts with `head`, the rest zero.
inline std::vector<uint8_t> padded(size_t size, std::initializer_list<uint8_t> head) {
    std::vector<uint8_t> bytes(head);
    bytes.resize(size);
    return bytes;
}
inline std::vector<uint8_t> cdb12(std::initializer_list<uint8_t> head) { return padded(12, head); }
inline std::vector<uint8_t> cdb16(std::initializer_list<uint8_t> head) { return padded(16, head); }

// One command as a drive's log holds it: its CDB as long as it was sent.
struct Sent {
    std::vector<uint8_t> cdb;
    int direction;
    uint32_t length;
    uint32_t timeoutSeconds;
};

// The log a row's command lands in: emptied before the row's call and read after it; and the
// virtual clock's total pause, for rows that name one.
struct CommandLog {
    std::function<void(const Golden&)> clear;
    std::function<std::vector<Sent>(const Golden&)> read;
    std::function<uint64_t()> sleptMs;
};

// Every row's call succeeds and sends exactly the row's one command.
inline void expectEveryWrapperSendsItsCommand(const std::vector<Golden>& table, const CommandLog& log) {
    std::vector<uint8_t> buffer(65536);
    for (const Golden& g : table) {
        SCOPED_TRACE(g.wrapper);
        log.clear(g);
        const uint64_t before = log.sleptMs();
        EXPECT_EQ(g.call(buffer.data()), 0);
        if (g.pauseMs) {
            EXPECT_EQ(log.sleptMs() - before, *g.pauseMs);
        }
        const std::vector<Sent> sent = log.read(g);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_THAT(sent[0].cdb, ::testing::ElementsAreArray(g.cdb));
        EXPECT_EQ(sent[0].direction, g.direction);
        EXPECT_EQ(sent[0].length, g.length);
        EXPECT_EQ(sent[0].timeoutSeconds, g.timeoutSeconds);
    }
}

}  // namespace golden
