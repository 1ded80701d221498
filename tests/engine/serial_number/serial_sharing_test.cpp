/*
 * Draws serial numbers from one counter at the same time, first from sixteen threads and then from
 * two processes, and checks that none is repeated or lost. Both tests set the counter to zero,
 * collect each party's numbers with take and merge them in a set. The set's size and the final
 * counter must both equal the number of draws.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

#include "tests/engine/serial_number/serial_fixture.h"

namespace {

using namespace serialtest;

class SharedCounter : public SerialNumbers {
protected:
    // Takes count serial numbers, each into a page of its own.
    std::vector<std::string> take(int count) {
        std::vector<std::string> serials;
        for (int i = 0; i < count; ++i) {
            uint8_t page[528] = {};
            uint16_t err = 0;
            // A failed draw ends the loop early, so the caller sees it as a list shorter than
            // count.
            if (ChangeInfoBlkSerialNumber(1, page, &lock_, parameters_, serialFile_, rd_, 1, &err) != 0) break;
            std::string text;
            // The characters lie in two interleaved runs of twelve: k = 0 is read at 98, k = 11 at
            // 120, k = 12 at 99 and k = 13 at 101.
            for (int k = 0; k < (page[96] - 2) / 2; ++k) text += static_cast<char>(page[98 + k / 12 + 2 * (k % 12)]);
            serials.push_back(text);
        }
        return serials;
    }
};

TEST_F(SharedCounter, SixteenSlotsGetSerialNumbersOfTheirOwn) {
    constexpr int kSlots = 16, kEach = 20;
    setCounter("0x0");
    std::vector<std::vector<std::string>> got(kSlots);
    std::vector<std::thread> slots;
    for (int s = 0; s < kSlots; ++s) slots.emplace_back([&, s] { got[size_t(s)] = take(kEach); });
    for (auto& t : slots) t.join();
    std::set<std::string> unique;
    for (const auto& g : got) {
        EXPECT_EQ(g.size(), size_t(kEach));
        unique.insert(g.begin(), g.end());
    }
    EXPECT_EQ(unique.size(), size_t(kSlots * kEach));
    EXPECT_EQ(counterText(), std::to_string(kSlots * kEach));
}

TEST_F(SharedCounter, TwoToolProcessesOnOneComputerShareTheCounter) {
    constexpr int kEach = 40;
    setCounter("0x0");
    const std::string childList = (dir_ / "child.txt").string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ofstream out(childList);
        for (const auto& s : take(kEach)) out << s << "\n";
        out.close();
        // Leaves without running the test framework's remaining code a second time in the child.
        _exit(0);
    }
    std::vector<std::string> mine = take(kEach);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::set<std::string> unique(mine.begin(), mine.end());
    std::ifstream in(childList);
    size_t fromChild = 0;
    for (std::string line; std::getline(in, line); ++fromChild) unique.insert(line);
    EXPECT_EQ(mine.size(), size_t(kEach));
    EXPECT_EQ(fromChild, size_t(kEach));
    EXPECT_EQ(unique.size(), size_t(2 * kEach));
    EXPECT_EQ(counterText(), std::to_string(2 * kEach));
}

}  // namespace
