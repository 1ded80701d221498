// The image and fill writers on a disk in memory.
#include <gtest/gtest.h>

#include "media/image_writers.h"
#include "platform/sys/clock.h"
#include "tests/media/support/image_tools.h"
#include "tests/media/support/memory_disk.h"

using namespace media_test;

namespace {

// The virtual clock adds up the writers' pauses. It has to be declared before useClock, which is
// built on it and, as members go in reverse order, is destroyed first.
class WriterFixture : public ::testing::Test {
protected:
    TempFolder folder;
    plat::VirtualClock clock;
    plat::ScopedClock useClock{clock};

    std::string file(const std::string& name, const std::string& content) {
        writeFile(folder.file(name), content);
        return folder.file(name);
    }
};

TEST_F(WriterFixture, LastPieceIsPaddedWithZeros) {
    MemoryDisk disk(4096);
    std::fill(disk.bytes.begin(), disk.bytes.end(), 0x77);
    // 65537 bytes are one full piece of 128 sectors and one byte, so a write of a single sector
    // must follow at 100 + 128 = 228.
    const std::string image = file("img", std::string(65536, 'i') + "j");
    ASSERT_EQ(WriteImageFile(disk, image.c_str(), 100, 1 << 30, true), 0);
    ASSERT_EQ(disk.log.size(), 2u);
    EXPECT_EQ(disk.log[0].lba, 100u);
    EXPECT_EQ(disk.log[0].count, 128u);
    EXPECT_EQ(disk.log[1].lba, 228u);
    EXPECT_EQ(disk.log[1].count, 1u);
    EXPECT_EQ(disk.bytes[228 * 512], 'j');
    // The disk was filled with 0x77 beforehand, so these 511 zeros must come from the writer.
    EXPECT_EQ(std::count(&disk.bytes[228 * 512 + 1], &disk.bytes[229 * 512], 0), 511);
    EXPECT_EQ(disk.bytes[229 * 512], 0x77);
}

TEST_F(WriterFixture, SectorNumbersBeyondSixteenBitsStayWhole) {
    MemoryDisk disk(0x10100);
    const std::string image = file("img", std::string(70000, 'w'));
    ASSERT_EQ(WriteImageFile(disk, image.c_str(), 0x10005, 1 << 30, true), 0);
    EXPECT_EQ(disk.log[1].lba, 0x10005u + 128);
    EXPECT_EQ(disk.bytes[size_t(0x10005) * 512], 'w');
    // 0x10005 cut to 16 bits would be 5, so data found here would show a lost high half.
    EXPECT_EQ(disk.bytes[5 * 512], 0);
    // The fill crosses the 16-bit border: 0xFFF0 + 0x20 = 0x10010, so 0x1000F is its last sector.
    ASSERT_EQ(WriteFillData(disk, 0xAB, 0xFFF0, 0x20), 0);
    EXPECT_EQ(disk.bytes[size_t(0x1000F) * 512], 0xAB);
}

TEST_F(WriterFixture, ImageResults) {
    MemoryDisk disk(4096);
    const std::string exact = file("exact", std::string(1024, 'e'));
    // The limit is in bytes and inclusive: 1024 bytes fit into 1024, 1025 do not.
    EXPECT_EQ(WriteImageFile(disk, exact.c_str(), 0, 1024, true), 0);
    const std::string oneMore = file("more", std::string(1025, 'm'));
    EXPECT_EQ(WriteImageFile(disk, oneMore.c_str(), 0, 1024, true), 3);
    EXPECT_EQ(WriteImageFile(disk, (folder.file("missing")).c_str(), 0, 1024, true), 1);
    EXPECT_EQ(WriteImageFile(disk, file("empty", "").c_str(), 0, 1024, true), 2);
    // One failed write is enough for 5: the image writer does not try the piece again, unlike the
    // fill writer.
    disk.failWrites = 1;
    EXPECT_EQ(WriteImageFile(disk, exact.c_str(), 0, 1024, true), 5);
    // Beyond the 32-bit sector range the image does not fit either.
    EXPECT_EQ(WriteImageFile(disk, exact.c_str(), 0xFFFFFFFF, 1 << 20, true), 3);
}

TEST_F(WriterFixture, ThirtyTwoBitWriterRefusesFilesItsSizeCannotHold) {
    MemoryDisk disk(16);
    const std::string huge = folder.file("huge");
    // 4 GiB is 2^32 bytes, one more than 32 bits can hold. The limit of 2^40 leaves the size
    // itself as the reason for the refusal.
    makeImage(huge, (uint64_t(4) << 30) / 512);
    EXPECT_EQ(WriteImageFile(disk, huge.c_str(), 0, uint64_t(1) << 40, false), 3);
    EXPECT_TRUE(disk.log.empty());
}

TEST_F(WriterFixture, FillWritesWholePiecesThenTheRest) {
    MemoryDisk disk(512);
    ASSERT_EQ(WriteFillData(disk, 0xFF, 10, 129), 0);
    ASSERT_EQ(disk.log.size(), 2u);
    EXPECT_EQ(disk.log[0].count, 128u);
    EXPECT_EQ(disk.log[1].lba, 138u);
    EXPECT_EQ(disk.log[1].count, 1u);
    EXPECT_EQ(std::count(disk.bytes.begin() + 10 * 512, disk.bytes.begin() + 139 * 512, 0xFF), 129 * 512);
    EXPECT_EQ(disk.bytes[139 * 512], 0);
    // An empty fill is refused, and so is a range past the 32-bit sector numbers: 0xFFFFFF00 +
    // 0x200 = 0x100000100.
    EXPECT_EQ(WriteFillData(disk, 0, 0, 0), 2);
    EXPECT_EQ(WriteFillData(disk, 0, 0xFFFFFF00, 0x200), 2);
}

TEST_F(WriterFixture, FillRetriesAPieceOnceAfterAPause) {
    MemoryDisk disk(512);
    disk.failWrites = 1;
    EXPECT_EQ(WriteFillData(disk, 0, 0, 8), 0);
    EXPECT_EQ(clock.sleptMs(), 500u);
    disk.failWrites = 2;
    EXPECT_EQ(WriteFillData(disk, 0, 0, 8), 5);
    // sleptMs adds up over both calls: 500 ms from the first, 1000 ms more from the second, which
    // fails twice and gives up.
    EXPECT_EQ(clock.sleptMs(), 1500u);
}

TEST_F(WriterFixture, CdImageGoesInWholeDeviceBlocks) {
    // The size is in sectors: 4 * 1000 of them make 1000 blocks of 2048 bytes. The log counts
    // sectors too, so two blocks show as 8.
    MemoryDisk disk(4 * 1000, 2048);
    const std::string image = file("cd.iso", std::string(65536 + 2049, 'c'));
    ASSERT_EQ(WriteCdImage(disk, image.c_str(), 0), 0);
    ASSERT_EQ(disk.log.size(), 2u);
    EXPECT_EQ(disk.log[0].count, 128u) << "32 blocks of 2048 bytes";
    EXPECT_EQ(disk.log[1].lba, 128u);
    EXPECT_EQ(disk.log[1].count, 8u) << "2049 bytes: two blocks";
}

TEST_F(WriterFixture, CdImageResults) {
    MemoryDisk disk(64, 2048);
    const std::string image = file("cd.iso", "x");
    EXPECT_EQ(WriteCdImage(disk, image.c_str(), 4), 16);
    EXPECT_TRUE(disk.log.empty());
    disk.failCapacity = true;
    EXPECT_EQ(WriteCdImage(disk, image.c_str(), 0), 17);
    disk.failCapacity = false;
    MemoryDisk odd(64, 1000);
    EXPECT_EQ(WriteCdImage(odd, image.c_str(), 0), 18);
    EXPECT_EQ(WriteCdImage(disk, (folder.file("none")).c_str(), 0), 1);
    EXPECT_EQ(WriteCdImage(disk, file("empty", "").c_str(), 0), 3);
    // 64 sectors hold 32768 bytes; the image is one byte longer.
    EXPECT_EQ(WriteCdImage(disk, file("big", std::string(64 * 512 + 1, 'b')).c_str(), 0), 4);
    disk.failWrites = 1;
    EXPECT_EQ(WriteCdImage(disk, image.c_str(), 0), 7);
}

}  // namespace
