/*
 * Checks the lowest layer that hands a raw SCSI command to the platform, reached by volume letter,
 * by drive number or through an open handle. Most checks wrap the three ways in one call signature
 * and run the same cases through each, then read the fake drive's log, its count of opens and its
 * count of open handles. Scripted answers are queued before the call that is to receive them.
 * Results fall into three groups: zero for success, a negative SCSI status, and a positive code
 * for a refusal or transport error. The last two tests need no drive and look only at the request
 * block that is built in memory.
 */
#include "device/passthrough.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/device/support/device_fixture.h"

using ::testing::Each;
using ::testing::ElementsAreArray;

namespace {

using Entry = std::function<int(const uint8_t* cdb, uint8_t cdbLength, int direction,
                                uint32_t length, void* buffer)>;

class PassThroughTest : public DeviceFixture {
protected:
    // The three entry points on the fixture's drive; the handle form on a handle it holds.
    std::vector<std::pair<const char*, Entry>> entries() {
        // Each lambda fixes the time-out at 10 seconds, so the cases vary only what all three
        // forms share. The handle form captures this and uses the member handle, so the entries
        // must not outlive the test object.
        return {
            {"letter",
             [](const uint8_t* c, uint8_t n, int d, uint32_t l, void* b) {
                 return ScsiPassThrough(kLetter, c, n, d, l, b, 10);
             }},
            {"drive",
             [](const uint8_t* c, uint8_t n, int d, uint32_t l, void* b) {
                 return ScsiPassThroughByDrive(kDriveNumber, c, n, d, l, b, 10);
             }},
            {"handle",
             [this](const uint8_t* c, uint8_t n, int d, uint32_t l, void* b) {
                 return ScsiPassThroughByHandle(handle_, c, n, d, l, b, 10);
             }},
        };
    }
    // Maps an entry's name to the drive whose log it fills: letter and handle share the volume,
    // and only the drive form lands on the physical one.
    fake::Drive& target(const char* entry) {
        // Converting to std::string compares the text. Comparing the two pointers would depend on
        // whether equal literals share storage.
        return std::string(entry) == "drive" ? physical() : drive();
    }
    // Opened while the test object is constructed, after the base fixture. Every test of this
    // class therefore starts with one open and one open handle on the volume, and the counts below
    // include it.
    DeviceHandle handle_ = OpenVolumeHandle(kLetter);
};

struct ArgumentCase {
    const char* what;
    uint8_t cdbLength;
    bool nullCdb;
    uint32_t length;
    bool nullBuffer;
    int direction;
    int expected;
};

// The limits are tested on both sides: 16 and 17 CDB bytes, 65536 and 65537 data bytes. A missing
// buffer is refused only when there is data to move. A direction outside the known three has its
// own result, 3, while the other refusals give 1.
const ArgumentCase kArgumentCases[] = {
    {"CDB of 16 bytes", 16, false, 0, true, kNoData, 0},
    {"CDB of 17 bytes", 17, false, 0, true, kNoData, 1},
    {"null CDB", 6, true, 0, true, kNoData, 1},
    {"64 KB of data", 12, false, 65536, false, kDataIn, 0},
    {"64 KB and one byte", 12, false, 65537, false, kDataIn, 1},
    {"no data and no buffer", 12, false, 0, true, kDataIn, 0},
    {"data without a buffer", 12, false, 512, true, kDataOut, 1},
    {"direction 3", 12, false, 0, true, 3, 3},
    {"direction -1", 12, false, 0, true, -1, 3},
};

TEST_F(PassThroughTest, RefusesArgumentsBeforeSendingAndLeavesNoHandleOpen) {
    // Sized for the largest case of the table, so that even the calls that must be refused point
    // at real memory of the stated length.
    std::vector<uint8_t> data(65537), cdb(17);
    for (const auto& [name, entry] : entries()) {
        for (const ArgumentCase& c : kArgumentCases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            fake::Drive& d = target(name);
            // The log is never cleared in this loop, and the letter and handle forms add to the
            // same one, so only the growth per call tells whether something was sent.
            size_t before = d.commands.size();
            int result = entry(c.nullCdb ? nullptr : cdb.data(), c.cdbLength, c.direction,
                               c.length, c.nullBuffer ? nullptr : data.data());
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(d.commands.size() - before, c.expected == 0 ? 1u : 0u);
        }
    }
    EXPECT_EQ(physical().openHandles, 0);
    EXPECT_EQ(drive().openHandles, 1);  // only the handle the test holds
}

struct AnswerCase {
    const char* what;
    fake::Answer answer;
    int expected;
};

// The sign tells the two kinds of failure apart: status 0x08 comes back as -8, while a transport
// error such as 110 comes back unchanged. A negative transport error would read as a SCSI status,
// -4 as status 4, so it is replaced by kErrorIo.
TEST_F(PassThroughTest, ResultIsZeroMinusTheStatusOrTheTransportError) {
    const AnswerCase cases[] = {
        {"GOOD", fake::Answer::good(), 0},
        {"CHECK CONDITION", fake::Answer::scsi(0x02), -2},
        {"BUSY", fake::Answer::scsi(0x08), -8},
        {"drive gone", fake::Answer::failed(plat::storage::kErrorNoDevice), 19},
        {"time-out", fake::Answer::failed(plat::storage::kErrorTimedOut), 110},
        {"backend breaking its contract", fake::Answer::failed(-4), plat::storage::kErrorIo},
    };
    uint8_t cdb[12] = {0x25};
    uint8_t reply[8];
    for (const auto& [name, entry] : entries()) {
        for (const AnswerCase& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            target(name).script.push_back(c.answer);
            EXPECT_EQ(entry(cdb, 12, kDataIn, sizeof reply, reply), c.expected);
        }
    }
}

TEST_F(PassThroughTest, DataInBufferIsZeroBeyondWhatTheDeviceSent) {
    for (const auto& [name, entry] : entries()) {
        SCOPED_TRACE(name);
        target(name).script.push_back(fake::Answer::good({1, 2, 3, 4}));
        // The 0xEE filling makes untouched bytes visible. The answer holds 4 bytes of the 44
        // requested, so the remaining 40 must have been set to zero by the call.
        std::vector<uint8_t> buffer(44, 0xEE);
        uint8_t cdb[12] = {0x12};
        ASSERT_EQ(entry(cdb, 12, kDataIn, 44, buffer.data()), 0);
        EXPECT_THAT(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4),
                    ElementsAreArray({1, 2, 3, 4}));
        EXPECT_THAT(std::vector<uint8_t>(buffer.begin() + 4, buffer.end()), Each(0));
    }
}

// No CDB byte is zero, so a byte that is cut off or blanked shows up, and 33 seconds differs from
// the 10 used elsewhere in these tests.
TEST_F(PassThroughTest, CommandReachesThePlatformAsGiven) {
    const uint8_t cdb[16] = {0x06, 0x56, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t buffer[512];
    for (int direction : {kDataOut, kDataIn, kNoData}) {
        SCOPED_TRACE(direction);
        ASSERT_EQ(ScsiPassThrough(kLetter, cdb, 16, direction, direction == kNoData ? 0 : 512,
                                  direction == kNoData ? nullptr : buffer, 33),
                  0);
        const fake::Recorded& sent = drive().commands.back();
        EXPECT_THAT(sent.cdb, ElementsAreArray(cdb));
        EXPECT_EQ(sent.direction, direction);
        EXPECT_EQ(sent.length, direction == kNoData ? 0u : 512u);
        EXPECT_EQ(sent.timeoutSeconds, 33u);
    }
}

// Nothing answers to letter Q or drive 7 here, so the call fails before there is a handle to send
// on.
TEST_F(PassThroughTest, OpenFailureGivesTwo) {
    uint8_t cdb[12] = {};
    EXPECT_EQ(ScsiPassThrough('Q', cdb, 12, kDataIn, 0, nullptr, 10), 2);
    EXPECT_EQ(ScsiPassThroughByDrive(7, cdb, 12, kDataIn, 0, nullptr, 10), 2);
}

TEST_F(PassThroughTest, HandleFormRefusesNoHandleAndKeepsTheCallersHandle) {
    uint8_t cdb[12] = {};
    DeviceHandle none;
    // The handle form opens nothing, so an empty handle counts as a bad argument and gives 1, not
    // the 2 of a failed open.
    EXPECT_EQ(ScsiPassThroughByHandle(none, cdb, 12, kNoData, 0, nullptr, 10), 1);
    EXPECT_TRUE(drive().commands.empty());

    // The handle must survive a transport error and a refused direction alike. The successful call
    // afterwards proves that it still works, and the single open proves that it was not silently
    // reopened.
    drive().script.push_back(fake::Answer::failed(plat::storage::kErrorIo));
    EXPECT_EQ(ScsiPassThroughByHandle(handle_, cdb, 12, kNoData, 0, nullptr, 10),
              plat::storage::kErrorIo);
    EXPECT_EQ(ScsiPassThroughByHandle(handle_, cdb, 12, 3, 0, nullptr, 10), 3);
    EXPECT_TRUE(handle_.isOpen());
    EXPECT_EQ(ScsiPassThroughByHandle(handle_, cdb, 12, kNoData, 0, nullptr, 10), 0);
    EXPECT_EQ(drive().opens, 1);
    EXPECT_EQ(drive().openHandles, 1);
}

TEST_F(PassThroughTest, LetterAndDriveFormsOpenOneHandlePerCommand) {
    uint8_t cdb[12] = {};
    ASSERT_EQ(ScsiPassThrough(kLetter, cdb, 12, kNoData, 0, nullptr, 10), 0);
    ASSERT_EQ(ScsiPassThroughByDrive(kDriveNumber, cdb, 12, kNoData, 0, nullptr, 10), 0);
    EXPECT_EQ(drive().opens, 2);  // the fixture's handle and this command's
    EXPECT_EQ(drive().openHandles, 1);
    EXPECT_EQ(physical().opens, 1);
    EXPECT_EQ(physical().openHandles, 0);
}

// Numbers are stored lowest byte first: length 0x10203 becomes 03 02 01 00 from byte 12, and
// time-out 0x4050607 becomes 07 06 05 04 from byte 16. That length is above 65536, so the builder
// itself does not apply the transfer limit.
TEST(PassThroughBlock, LaysOutTheRequestBlock) {
    TPassThroughDirect request;
    // Old contents must not leak into the request: the comparison covers all 80 bytes and expects
    // zero wherever no field is set.
    request.block.fill(0xEE);
    const uint8_t cdb[10] = {0x28, 0, 0x12, 0x34, 0x56, 0x78, 'T', 0, 0x80, 'R'};
    uint8_t buffer[4];
    ASSERT_EQ(BuildPassThroughDirect(&request, 10, cdb, 1, 0x10203, 0x4050607, buffer), 0);

    std::array<uint8_t, 80> expected{};
    expected[0] = 44;
    expected[4] = 1;    // target id
    expected[6] = 10;   // CDB length
    expected[7] = 24;   // sense requested
    expected[8] = 1;    // data in
    expected[12] = 0x03, expected[13] = 0x02, expected[14] = 0x01;
    expected[16] = 0x07, expected[17] = 0x06, expected[18] = 0x05, expected[19] = 0x04;
    expected[24] = 48;  // sense offset
    std::copy(std::begin(cdb), std::end(cdb), expected.begin() + 28);
    EXPECT_THAT(request.block, ElementsAreArray(expected));
    // The data address is kept as a real pointer beside the block, whose bytes 20 to 23 stay zero.
    EXPECT_EQ(request.dataBuffer, buffer);
}

// The arguments are checked before the block is cleared, so a refused call leaves the earlier
// contents in place.
TEST(PassThroughBlock, RefusesWithoutBuilding) {
    TPassThroughDirect request;
    request.block.fill(0xEE);
    const uint8_t cdb[17] = {};
    EXPECT_EQ(BuildPassThroughDirect(nullptr, 6, cdb, 1, 0, 10, nullptr), 1);
    EXPECT_EQ(BuildPassThroughDirect(&request, 6, nullptr, 1, 0, 10, nullptr), 1);
    EXPECT_EQ(BuildPassThroughDirect(&request, 17, cdb, 1, 0, 10, nullptr), 1);
    EXPECT_THAT(request.block, Each(0xEE));
}

}  // namespace
