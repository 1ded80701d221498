/*
 * Checks how sector reads and writes are retried, cut into chunks and verified. By default the
 * fake drive answers from a small sector store, so data written by one command can be read back by
 * a later one. Tests about failures detach the store and use scripted or default answers instead.
 * The outcome is judged by the return code, the logged commands, the time slept and the number of
 * opens, and for WriteVerify also by the captured debug lines.
 */
#include "device/sector_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/volume_lock.h"
#include "platform/sys/debug.h"
#include "tests/device/support/device_fixture.h"
#include "tests/device/support/sector_store.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// The i / 512 term keeps neighbouring sectors apart. Since 512 * 7 is a multiple of 256, i * 7
// alone would repeat in every sector. With the term, sector 0 starts with 0 and sector 1 with 1,
// so a chunk written one sector off is noticed.
std::vector<uint8_t> pattern(size_t length) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 512);
    return data;
}

// The address sits in bytes 2 to 5, highest byte first, in the standard and the vendor commands
// alike, so one helper reads both.
uint32_t lbaOf(const fake::Recorded& sent) { return big32(sent.cdb.data() + 2); }
uint32_t countOf(const fake::Recorded& sent) { return (sent.cdb[7] << 8) | sent.cdb[8]; }

class SectorIoTest : public DeviceFixture {
protected:
    SectorIoTest() {
        drive().responder = [this](const plat::storage::Command& c) { return store_(c); };
        plat::setDebugEnabled(true);
        plat::installDebugSink([this](const std::string& line) { debugLines_.push_back(line); });
    }
    // The sink is installed outside this object but captures it, so it must be removed before
    // debugLines_ is destroyed. Otherwise a later debug line would write into a dead vector.
    ~SectorIoTest() override {
        plat::installDebugSink({});
        plat::setDebugEnabled(false);
    }

    fake::SectorStore store_;
    std::vector<std::string> debugLines_;
};

// A SCSI status is retried: one try and ten more make 11 commands, with a wait of 100 before each
// repeat, 1000 in total. A transport error ends the call after one command, and the time slept
// stays at 1000.
TEST_F(SectorIoTest, ReadWriteRetriesTenTimesOnAStatusOnly) {
    std::vector<uint8_t> buffer(512);
    drive().responder = nullptr;
    drive().defaultAnswer = fake::Answer::scsi(2);
    EXPECT_EQ(NT_ReadWrite(kLetter, 0, 1, buffer.data(), 1, 0, 0), -2);
    EXPECT_EQ(drive().commands.size(), 11u);
    EXPECT_EQ(slept(), 1000u);
    // All 11 tries share one handle; a retry does not open the volume again.
    EXPECT_EQ(drive().opens, 1);

    drive().commands.clear();
    drive().defaultAnswer = fake::Answer::failed(plat::storage::kErrorNoDevice);
    EXPECT_EQ(NT_ReadWrite(kLetter, 0, 1, buffer.data(), 0, 0, 0), plat::storage::kErrorNoDevice);
    EXPECT_EQ(drive().commands.size(), 1u);
    EXPECT_EQ(slept(), 1000u);
}

TEST_F(SectorIoTest, ReadWriteByHandleRetriesOnTheCallersHandle) {
    DeviceHandle handle = OpenVolumeHandle(kLetter);
    drive().responder = nullptr;
    // Two busy answers and then success: three commands and two waits, hence 200 below.
    drive().script = {fake::Answer::scsi(8), fake::Answer::scsi(8), fake::Answer::good()};
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(NT_ReadWriteByHandle(handle, 0, 1, buffer.data(), 1, 1, 0), 0);
    EXPECT_EQ(drive().commands.size(), 3u);
    EXPECT_EQ(slept(), 200u);
    EXPECT_EQ(drive().opens, 1);
    EXPECT_TRUE(handle.isOpen());
    DeviceHandle none;
    EXPECT_EQ(NT_ReadWriteByHandle(none, 0, 1, buffer.data(), 1, 1, 0), 2);
}

TEST_F(SectorIoTest, SingleTryTransfersDoNotRetry) {
    drive().responder = nullptr;
    drive().defaultAnswer = fake::Answer::scsi(8);
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(NT_WriteSectors(kLetter, 0, 1, buffer.data(), 0), -8);
    EXPECT_EQ(NT_ReadSectors(kLetter, 0, 1, buffer.data(), 0), -8);
    EXPECT_EQ(drive().commands.size(), 2u);
    EXPECT_EQ(slept(), 0u);
    EXPECT_EQ(NT_WriteSectors('Q', 0, 1, buffer.data(), 0), kOpenErrorCode);
}

// A chunk is at most 128 sectors, so 300 sectors become 128, 128 and 44, and the addresses advance
// by 128 from 1000. The payload is compared at offset i * 65536, which catches a chunk that has
// the right address but the wrong part of the buffer.
TEST_F(SectorIoTest, ChunkedWriteCutsIntoFullChunksAndAShortLast) {
    std::vector<uint8_t> data = pattern(300 * 512);
    ASSERT_EQ(NT_WriteSectorsChunked(kLetter, data.data(), 1000, 300, 0), 0);
    ASSERT_EQ(drive().commands.size(), 3u);
    const uint32_t lbas[] = {1000, 1128, 1256}, counts[] = {128, 128, 44};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const fake::Recorded& sent = drive().commands[i];
        EXPECT_EQ(lbaOf(sent), lbas[i]);
        EXPECT_EQ(countOf(sent), counts[i]);
        EXPECT_THAT(sent.dataOut, ElementsAreArray(data.begin() + i * 65536,
                                                   data.begin() + i * 65536 + counts[i] * 512));
    }
    std::vector<uint8_t> back(300 * 512);
    ASSERT_EQ(NT_ReadSectorsChunked(kLetter, back.data(), 1000, 300, 1), 0);
    EXPECT_EQ(back, data);
}

// The chunked call answers 1 for a failed chunk and does not pass on the -2. The third chunk is
// never sent, so data after the failing point is not touched.
TEST_F(SectorIoTest, ChunkedTransferStopsAtTheFirstFailingChunk) {
    drive().responder = nullptr;
    drive().script = {fake::Answer::good(), fake::Answer::scsi(2)};
    std::vector<uint8_t> data(300 * 512);
    EXPECT_EQ(NT_ReadSectorsChunked(kLetter, data.data(), 0, 300, 0), 1);
    EXPECT_EQ(drive().commands.size(), 2u);
}

TEST_F(SectorIoTest, ReadsZeroWhatTheyFillFirst) {
    drive().responder = nullptr;
    drive().defaultAnswer = fake::Answer::good({9});
    // One byte longer than the 16 sectors requested. The extra byte must keep its 0xEE, which
    // shows that the zero filling stops at the end of the transfer.
    std::vector<uint8_t> buffer(8192 + 1, 0xEE);
    ASSERT_EQ(NT_ReadSectorsAligned(kLetter, 8, 16, buffer.data(), 4, 0, 0), 0);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_TRUE(std::all_of(buffer.begin() + 1, buffer.end() - 1, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(buffer.back(), 0xEE);
}

// A pass means one write followed by one read of the same range, and nothing in the debug log.
TEST_F(SectorIoTest, WriteVerifyPassesWhatReadsBackTheSame) {
    std::vector<uint8_t> data = pattern(128 * 512);
    EXPECT_EQ(WriteVerify(kLetter, 64, 128, data.data(), 0, 1, 2, nullptr), 0);
    ASSERT_EQ(drive().commands.size(), 2u);
    EXPECT_EQ(drive().commands[0].direction, 0);
    EXPECT_EQ(drive().commands[1].direction, 1);
    for (const fake::Recorded& sent : drive().commands) {
        EXPECT_EQ(lbaOf(sent), 64u);
        EXPECT_EQ(sent.cdb[11], 2);  // the caller's area on both
    }
    EXPECT_TRUE(debugLines_.empty());
}

// The store alters what it reads back, so both transfers succeed and only the comparison fails.
// That gives 18 and one debug line.
TEST_F(SectorIoTest, WriteVerifyReportsAReadBackThatDiffers) {
    store_.flipOnRead = true;
    std::vector<uint8_t> data = pattern(4 * 512);
    EXPECT_EQ(WriteVerify(kLetter, 77, 4, data.data(), 0, 0, 0, nullptr), 18);
    EXPECT_THAT(debugLines_, ElementsAre("ERR: WriteVerify, Drv=E, address=77, secNo=4"));
}

// The result names the half that failed: 16 for the write, 17 for the read. The original status or
// error code is not passed on.
TEST_F(SectorIoTest, WriteVerifyFailuresOfEachHalf) {
    drive().responder = nullptr;
    std::vector<uint8_t> data(512);
    drive().defaultAnswer = fake::Answer::scsi(2);
    EXPECT_EQ(WriteVerify(kLetter, 0, 1, data.data(), 0, 0, 0, nullptr), 16);
    drive().defaultAnswer = fake::Answer::good();
    // The first answer serves the write and the second the read, so the failure falls on the read
    // half.
    drive().script = {fake::Answer::good(), fake::Answer::failed(plat::storage::kErrorIo)};
    EXPECT_EQ(WriteVerify(kLetter, 0, 1, data.data(), 0, 0, 0, nullptr), 17);
}

TEST_F(SectorIoTest, WriteVerifyGoesThroughAnOpenHandle) {
    DeviceHandle handle = OpenVolumeHandle(kLetter);
    int opensBefore = drive().opens;
    std::vector<uint8_t> data = pattern(512);
    // Letter Q cannot be opened here, so success shows that the letter is ignored once an open
    // handle is given.
    EXPECT_EQ(WriteVerify('Q', 5, 1, data.data(), 0, 0, 0, &handle), 0);
    EXPECT_EQ(drive().opens, opensBefore);
    EXPECT_EQ(drive().commands.size(), 2u);
}

// A pointer to a closed or never opened handle must act like a null pointer: the letter is used,
// and the call does not fail on the empty handle.
TEST_F(SectorIoTest, WriteVerifyTakesEveryEmptyHandleForNoHandle) {
    DeviceHandle neverOpened;
    DeviceHandle closedDevice = OpenVolumeHandle(kLetter);
    CloseDeviceHandle(closedDevice);
    DeviceHandle closedVolume = OpenVolume(kLetter);
    CloseVolume(closedVolume);
    const std::pair<const char*, const DeviceHandle*> cases[] = {
        {"no pointer", nullptr},
        {"never opened", &neverOpened},
        {"closed as a device handle", &closedDevice},
        {"closed as a volume", &closedVolume},
    };
    std::vector<uint8_t> data = pattern(512);
    for (const auto& [what, handle] : cases) {
        SCOPED_TRACE(what);
        int opensBefore = drive().opens;
        EXPECT_EQ(WriteVerify(kLetter, 5, 1, data.data(), 0, 0, 0, handle), 0);
        EXPECT_EQ(drive().opens - opensBefore, 2);  // one own handle per transfer
    }
}

}  // namespace
