/*
 * Puts the vendor queries that share one retry rule through the same cases. The kQueries table
 * gives each wrapper a common call shape, and the tests loop over it with scripted answers. A SCSI
 * status is retried after 100 ms, up to six tries in all, while an outright failure ends the call
 * at once. Pauses run on a simulated clock that slept() reads.
 */
#include "device/vendor_queries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device/device_handle.h"
#include "tests/device/support/device_fixture.h"

namespace {

class VendorQueriesTest : public DeviceFixture {};

struct Query {
    const char* wrapper;
    std::function<int(uint8_t letterOrDrive, uint8_t* buffer)> call;
    uint32_t replyLength;
};

// The lambdas fix the extra arguments, so a test supplies just a letter and a buffer. The _All
// variants get 0 as their first argument, which makes them take a letter here too.
const Query kQueries[] = {
    {"NT_GetFlashExtendID", [](uint8_t l, uint8_t* b) { return NT_GetFlashExtendID(l, b); }, 512},
    {"NT_GetFlashExtendID_All", [](uint8_t l, uint8_t* b) { return NT_GetFlashExtendID_All(0, l, b); }, 512},
    {"NT_Direct_Op", [](uint8_t l, uint8_t* b) { return NT_Direct_Op(l, 1, b); }, 8},
    {"NT_Direct_Op_All", [](uint8_t l, uint8_t* b) { return NT_Direct_Op_All(0, l, 1, b); }, 8},
    {"NT_GetStatus", [](uint8_t l, uint8_t* b) { return NT_GetStatus(l, b); }, 8},
};

struct RetryCase {
    const char* what;
    std::vector<fake::Answer> answers;
    int expected;
    size_t commands;
    uint64_t pausedMs;
};

// Six tries have five pauses between them, hence 500 ms. The BUSY case queues a seventh answer, so
// stopping at six is the wrapper's own limit and not the end of the script. When tries run out the
// last status is returned negated: BUSY followed by CHECK CONDITION ends in -2, not -8.
TEST_F(VendorQueriesTest, RetryOnlyWhileTheDeviceAnswersWithAStatus) {
    auto busy = fake::Answer::scsi(8);
    auto check = fake::Answer::scsi(2);
    const RetryCase cases[] = {
        {"good at once", {fake::Answer::good()}, 0, 1, 0},
        {"BUSY six times", {busy, busy, busy, busy, busy, busy, busy}, -8, 6, 500},
        {"two CHECK CONDITION, then good", {check, check, fake::Answer::good()}, 0, 3, 200},
        {"BUSY, then CHECK CONDITION to the end", {busy, check, check, check, check, check}, -2, 6, 500},
        {"outright failure", {fake::Answer::failed(plat::storage::kErrorIo)}, plat::storage::kErrorIo, 1, 0},
        {"BUSY, then outright failure", {busy, fake::Answer::failed(110)}, 110, 2, 100},
    };
    std::vector<uint8_t> buffer(512);
    for (const Query& q : kQueries) {
        for (const RetryCase& c : cases) {
            SCOPED_TRACE(std::string(q.wrapper) + ": " + c.what);
            drive().commands.clear();
            drive().opens = 0;
            drive().script.assign(c.answers.begin(), c.answers.end());
            // slept() adds up over the whole test, so each case measures the difference.
            uint64_t before = slept();
            EXPECT_EQ(q.call(kLetter, buffer.data()), c.expected);
            EXPECT_EQ(drive().commands.size(), c.commands);
            EXPECT_EQ(slept() - before, c.pausedMs);
            EXPECT_EQ(drive().opens, 1);  // one handle for all tries
            EXPECT_EQ(drive().openHandles, 0);
        }
    }
}

TEST_F(VendorQueriesTest, EveryTryStartsFromAZeroedReply) {
    // The first answer is BUSY but still carries eight bytes of 0xAA. The second delivers only two
    // bytes, so any 0xAA left in the buffer would come from the earlier try.
    drive().script = {fake::Answer{0, 8, std::vector<uint8_t>(8, 0xAA), {}},
                      fake::Answer::good({1, 2})};
    std::vector<uint8_t> buffer(8, 0xEE);
    ASSERT_EQ(NT_Direct_Op(kLetter, 1, buffer.data()), 0);
    EXPECT_THAT(buffer, ::testing::ElementsAre(1, 2, 0, 0, 0, 0, 0, 0));
}

TEST_F(VendorQueriesTest, OpenFailureCodes) {
    std::vector<uint8_t> buffer(512);
    for (const Query& q : kQueries) {
        SCOPED_TRACE(q.wrapper);
        // NT_GetFlashExtendID_All has its own code, 2, for a drive that cannot be opened.
        int expected = std::string(q.wrapper) == "NT_GetFlashExtendID_All" ? 2 : kOpenErrorCode;
        EXPECT_EQ(q.call('Q', buffer.data()), expected);
    }
}

}  // namespace
