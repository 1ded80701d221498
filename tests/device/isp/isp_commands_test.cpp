// The exact command each ISP wrapper sends (CDB, direction, length, time-out), the pause after it,
// and what a wrapper makes of the reply.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device/isp_commands.h"
#include "tests/device/support/device_fixture.h"

namespace {

constexpr int kOut = 0, kIn = 1;
const uint8_t L = 'E';

struct Golden {
    const char* wrapper;
    std::function<int(uint8_t* buffer)> call;
    std::vector<uint8_t> cdb;
    int direction;
    uint32_t length;
    uint32_t timeoutSeconds;
    uint64_t pauseMs;
};

std::vector<uint8_t> cdb16(std::initializer_list<uint8_t> head) {
    std::vector<uint8_t> bytes(head);
    bytes.resize(16);
    return bytes;
}

class IspCommands : public DeviceFixture {};

TEST_F(IspCommands, EveryWrapperSendsItsCommandAndPauses) {
    uint32_t status = 0;
    const std::vector<Golden> table = {
        {"NT_JmpISP", [](uint8_t*) { return NT_JmpISP(L); }, cdb16({0x06, 0xBF, 0, 0, 0x08}), kIn, 0, 10, 80},
        {"NT_SwitchMode", [](uint8_t*) { return NT_SwitchMode(L, 3); }, cdb16({0x06, 0xB3, 3}), kIn, 0, 10, 80},
        {"NT_GetISPStatus", [&](uint8_t*) { return NT_GetISPStatus(L, &status); }, cdb16({0x06, 0xB0, 0, 0, 0x08}),
         kIn, 8, 5, 80},
        {"NT_ISPProgramBlock pass 0 out",
         [](uint8_t* b) { return NT_ISPProgramBlock(L, 0x0102, 0x0080, 2, 0, b); },
         cdb16({0x06, 0xB1, 2, 0x01, 0x02, 0, 0, 0x00, 0x80}), kOut, 0x10000, 10, 80},
        {"NT_ISPProgramBlock pass 1 out", [](uint8_t* b) { return NT_ISPProgramBlock(L, 0, 1, 3, 1, b); },
         cdb16({0x06, 0xB2, 3, 0, 0, 0, 0, 0, 1}), kOut, 512, 10, 80},
        {"NT_ISPProgramBlock read-back", [](uint8_t* b) { return NT_ISPProgramBlock(L, 128, 127, 0x12, 0, b); },
         cdb16({0x06, 0xB1, 0x12, 0, 128, 0, 0, 0, 127}), kIn, 127 * 512, 10, 80},
        {"NT_ISPProgramBlock no sectors", [](uint8_t*) { return NT_ISPProgramBlock(L, 0, 0, 2, 0, nullptr); },
         cdb16({0x06, 0xB1, 2}), kOut, 0, 10, 80},
        {"NT_ISPWritePage", [](uint8_t* b) { return NT_ISPWritePage(L, b, 1, 2, 3, 4); },
         cdb16({0x06, 0xB4, 0, 1, 2, 3, 4}), kOut, 512, 10, 80},
        {"NT_ISPReadPage with spare", [](uint8_t* b) { return NT_ISPReadPage(L, b, 7, 8, 0x81, 3, 4, 5, 6); },
         cdb16({0x06, 0x03, 0, 3, 4, 5, 6, 7, 8, 0x81}), kIn, 538, 10, 0},
        {"NT_ISPReadPage data only", [](uint8_t* b) { return NT_ISPReadPage(L, b, 0, 0, 0x80, 1, 0, 0, 0); },
         cdb16({0x06, 0x03, 0, 1, 0, 0, 0, 0, 0, 0x80}), kIn, 512, 10, 0},
    };
    std::vector<uint8_t> buffer(65536);
    for (const Golden& g : table) {
        SCOPED_TRACE(g.wrapper);
        drive().commands.clear();
        const uint64_t before = slept();
        EXPECT_EQ(g.call(buffer.data()), 0);
        EXPECT_EQ(slept() - before, g.pauseMs);
        ASSERT_EQ(drive().commands.size(), 1u);
        const fake::Recorded& c = drive().commands[0];
        EXPECT_THAT(c.cdb, ::testing::ElementsAreArray(g.cdb));
        EXPECT_EQ(c.direction, g.direction);
        EXPECT_EQ(c.length, g.length);
        EXPECT_EQ(c.timeoutSeconds, g.timeoutSeconds);
    }
}

TEST_F(IspCommands, StatusIsByteZeroOfTheReplyWhateverTheResult) {
    uint32_t status = 77;
    EXPECT_EQ(NT_GetISPStatus(L, nullptr), 1);
    EXPECT_TRUE(drive().commands.empty());

    drive().script.push_back(fake::Answer::good({0x9C, 1, 2}));
    EXPECT_EQ(NT_GetISPStatus(L, &status), 0);
    EXPECT_EQ(status, 0x9Cu);

    drive().script.push_back({0, 2, {0x55}, {}});  // CHECK CONDITION with data
    EXPECT_EQ(NT_GetISPStatus(L, &status), -2);
    EXPECT_EQ(status, 0x55u);

    drive().script.push_back(fake::Answer::failed(5));
    EXPECT_EQ(NT_GetISPStatus(L, &status), 5);
    EXPECT_EQ(status, 0u);
}

TEST_F(IspCommands, PageCommandsGiveTheLowByteOfTheResultAndTheReadZeroesItsBuffer) {
    std::vector<uint8_t> page(538, 0xEE);
    drive().script.push_back(fake::Answer::scsi(2));
    EXPECT_EQ(NT_ISPWritePage(L, page.data(), 0, 0, 0, 0), 0xFE);
    drive().script.push_back(fake::Answer::good({1, 2, 3}));
    EXPECT_EQ(NT_ISPReadPage(L, page.data(), 0, 0, 0x81, 0, 0, 0, 0), 0);
    EXPECT_EQ(page[2], 3);
    EXPECT_EQ(page[3], 0);
    EXPECT_EQ(page[537], 0);
    drive().script.push_back(fake::Answer::failed(0x1F1));
    EXPECT_EQ(NT_ISPReadPage(L, page.data(), 0, 0, 0x81, 0, 0, 0, 0), 0xF1);
}

}  // namespace
