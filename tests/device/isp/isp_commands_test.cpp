// What the ISP wrappers make of a reply (their commands are in the golden table of the device
// commands).
#include <gtest/gtest.h>

#include <vector>

#include "device/isp_commands.h"
#include "tests/device/support/device_fixture.h"

namespace {

const uint8_t L = 'E';

class IspCommands : public DeviceFixture {};

TEST_F(IspCommands, StatusIsByteZeroOfTheReplyWhateverTheResult) {
    uint32_t status = 77;
    // A null target is refused with 1 before a command is sent.
    EXPECT_EQ(NT_GetISPStatus(L, nullptr), 1);
    EXPECT_TRUE(drive().commands.empty());

    drive().script.push_back(fake::Answer::good({0x9C, 1, 2}));
    EXPECT_EQ(NT_GetISPStatus(L, &status), 0);
    EXPECT_EQ(status, 0x9Cu);

    drive().script.push_back({0, 2, {0x55}, {}});  // CHECK CONDITION with data
    EXPECT_EQ(NT_GetISPStatus(L, &status), -2);
    // The byte is taken from the reply even though the result is an error.
    EXPECT_EQ(status, 0x55u);

    drive().script.push_back(fake::Answer::failed(5));
    EXPECT_EQ(NT_GetISPStatus(L, &status), 5);
    // The failed command brings no data, and the status becomes 0 instead of keeping the 0x55 of
    // the call before.
    EXPECT_EQ(status, 0u);
}

TEST_F(IspCommands, PageCommandsGiveTheLowByteOfTheResultAndTheReadZeroesItsBuffer) {
    std::vector<uint8_t> page(538, 0xEE);
    drive().script.push_back(fake::Answer::scsi(2));
    // The SCSI failure is -2, whose low byte is 0xFE; in the same way 0x1F1 below comes back as
    // 0xF1.
    EXPECT_EQ(NT_ISPWritePage(L, page.data(), 0, 0, 0, 0), 0xFE);
    drive().script.push_back(fake::Answer::good({1, 2, 3}));
    EXPECT_EQ(NT_ISPReadPage(L, page.data(), 0, 0, 0x81, 0, 0, 0, 0), 0);
    EXPECT_EQ(page[2], 3);
    // The reply has three bytes, so the zeros from here to byte 537 replace the 0xEE filling and
    // show that the whole buffer was cleared.
    EXPECT_EQ(page[3], 0);
    EXPECT_EQ(page[537], 0);
    drive().script.push_back(fake::Answer::failed(0x1F1));
    EXPECT_EQ(NT_ISPReadPage(L, page.data(), 0, 0, 0x81, 0, 0, 0, 0), 0xF1);
}

}  // namespace
