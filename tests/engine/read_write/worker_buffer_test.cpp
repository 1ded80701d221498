// The buffers a worker keeps for its sector tests: one allocation per index and thread, reused
// by every later test of that worker, and never shared with another worker.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "engine/read_write/sector_test_steps.h"

namespace {

using sector_test::workerBuffer;

TEST(WorkerBuffer, SameMemoryForAWorkerGrownOnlyWhenAskedForMore) {
    uint8_t* first = workerBuffer(7, 4096);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0x5A, 4096);
    EXPECT_EQ(workerBuffer(7, 1024), first);
    EXPECT_EQ(workerBuffer(7, 4096), first);
    EXPECT_EQ(first[4095], 0x5A);
    EXPECT_NE(workerBuffer(8, 4096), first);
    uint8_t* grown = workerBuffer(7, 1 << 20);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(workerBuffer(7, 4096), grown);

    uint8_t* other = nullptr;
    std::thread([&] { other = workerBuffer(7, 4096); }).join();
    EXPECT_NE(other, grown);
}

}  // namespace
