/*
 * Runs the wrappers for standard SCSI commands against a scripted drive. A test queues answers in
 * drive().script, calls a wrapper, then checks the return value, the outputs and sometimes the
 * recorded commands. Outputs hold a marker (77 or 0xEE) before most calls, so a byte the wrapper
 * left alone can be told from one it cleared. The letter 'Q' has no drive behind it and stands for
 * the open failure.
 */
#include "device/standard_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/device/support/device_fixture.h"

using ::testing::Each;

namespace {

class StandardCommandsTest : public DeviceFixture {};

struct CapacityCase {
    const char* what;
    std::vector<uint8_t> reply;
    int expected;
    uint32_t blocks;
    uint16_t blockSize;
};

// The reply is two big-endian 32-bit fields, last block address and block length. The count is the
// address plus one, so 0x0FFF gives 4096, but address 0 gives 0 and not 1. Length 0x00010200 has
// 512 in its low 16 bits and is still refused with 4, so the length has to be judged before it is
// narrowed to uint16_t.
TEST_F(StandardCommandsTest, GetCapacityTakesCountAndBlockSize) {
    const CapacityCase cases[] = {
        {"last address 4095 of 512", {0, 0, 0x0F, 0xFF, 0, 0, 0x02, 0}, 0, 4096, 512},
        {"last address 0 stays 0", {0, 0, 0, 0, 0, 0, 0x02, 0}, 0, 0, 512},
        {"2048-byte blocks", {0, 0, 0x10, 0, 0, 0, 0x08, 0}, 0, 0x1001, 2048},
        {"520-byte blocks", {0, 0, 0x10, 0, 0, 0, 0x02, 0x08}, 4, 0, 0},
        {"length 0x00010200 is not 512", {0, 0, 0x10, 0, 0, 0x01, 0x02, 0}, 4, 0, 0},
        {"length 0x02000200 is not 512", {0, 0, 0x10, 0, 0x02, 0, 0x02, 0}, 4, 0, 0},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(c.what);
        drive().script.push_back(fake::Answer::good(c.reply));
        uint32_t blocks = 77;
        uint16_t size = 77;
        EXPECT_EQ(NT_GetCapacity(kLetter, &blocks, &size), c.expected);
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(size, c.blockSize);
    }
}

TEST_F(StandardCommandsTest, GetCapacityRefusals) {
    uint32_t blocks = 77;
    uint16_t size = 77;
    EXPECT_EQ(NT_GetCapacity(kLetter, nullptr, &size), 1);
    EXPECT_EQ(NT_GetCapacity(kLetter, &blocks, nullptr), 1);
    // A SCSI status gives 2 and clears both outputs, so the 77 set above must be gone.
    drive().script.push_back(fake::Answer::scsi(2));
    EXPECT_EQ(NT_GetCapacity(kLetter, &blocks, &size), 2);
    EXPECT_EQ(blocks, 0u);
    EXPECT_EQ(size, 0);
}

TEST_F(StandardCommandsTest, ShortInquiryLeavesTheRestZero) {
    drive().script.push_back(fake::Answer::good(std::vector<uint8_t>(36, 'x')));
    std::vector<uint8_t> buffer(44, 0xEE);
    ASSERT_EQ(NT_Inquiry(kLetter, buffer.data()), 0);
    EXPECT_THAT(std::vector<uint8_t>(buffer.begin() + 36, buffer.end()), Each(0));
}

TEST_F(StandardCommandsTest, TestUnitReadyHandsBackTheSenseOfTheAnswer) {
    std::vector<uint8_t> sense(24);
    // Distinct nonzero values 1 to 24 make a shifted or cleared byte visible. Only the first 18
    // reach the caller, and buffer[18] must keep its marker.
    for (size_t i = 0; i < sense.size(); ++i) sense[i] = static_cast<uint8_t>(i + 1);
    drive().script.push_back(fake::Answer::scsi(2, sense));
    std::vector<uint8_t> buffer(20, 0xEE);
    EXPECT_EQ(NT_TestUnitReady(kLetter, buffer.data()), -2);
    EXPECT_THAT(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 18),
                ::testing::ElementsAreArray(sense.begin(), sense.begin() + 18));
    EXPECT_EQ(buffer[18], 0xEE);
    EXPECT_EQ(drive().openHandles, 0);
}

TEST_F(StandardCommandsTest, TestUnitReadyFailuresLeaveTheSenseZero) {
    std::vector<uint8_t> buffer(18, 0xEE);
    EXPECT_EQ(NT_TestUnitReady('Q', buffer.data()), 2);
    EXPECT_THAT(buffer, Each(0));
    buffer.assign(18, 0xEE);
    drive().script.push_back(fake::Answer::failed(plat::storage::kErrorIo));
    // A transport error comes back as the positive platform code, while a SCSI status comes back
    // negated, as the -2 above.
    EXPECT_EQ(NT_TestUnitReady(kLetter, buffer.data()), plat::storage::kErrorIo);
    EXPECT_THAT(buffer, Each(0));
}

TEST_F(StandardCommandsTest, ModeSenseTakesTheWholeAllocationAndHandsOnItsHeader) {
    std::vector<uint8_t> reply(296);
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(i);
    drive().script.push_back(fake::Answer::good(reply));
    std::vector<uint8_t> buffer(19, 0xEE);
    ASSERT_EQ(NT_ModeSense(kLetter, buffer.data()), 0);
    // The drive is asked for 296 bytes although the caller receives 18, so the caller's buffer
    // need not hold the whole reply.
    EXPECT_EQ(drive().commands[0].length, 296u);
    EXPECT_THAT(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 18),
                ::testing::ElementsAreArray(reply.begin(), reply.begin() + 18));
    EXPECT_EQ(buffer[18], 0xEE);
}

TEST_F(StandardCommandsTest, ModeSenseOnAMissingDriveGivesZeros) {
    std::vector<uint8_t> buffer(18, 0xEE);
    EXPECT_EQ(NT_ModeSense('Q', buffer.data()), 2);
    EXPECT_THAT(buffer, Each(0));
}

}  // namespace
