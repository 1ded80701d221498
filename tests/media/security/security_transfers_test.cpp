// The security-sector modes of the image writer and of the file compare on an emulated domain
// drive: one FF 60 per sector out, one FF 61 (value 0) per sector back, and no run past 0xFFFF.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "media/image_compare.h"
#include "media/image_writers.h"
#include "tests/device/security/domain_drive_fixture.h"

namespace {

constexpr uint8_t kSecurityMode = 0;
// Counted in sectors and twice the 0x10000 that 16-bit numbers can reach, so the area is not what
// limits a run.
constexpr uint32_t kArea = 0x20000;

class SecurityTransfersTest : public domaintest::DomainDrive {
protected:
    void SetUp() override {
        DomainDrive::SetUp();
        setRecord(0xFFFF, domaintest::kDomainOneSize, domaintest::kRetries);
        drive().clearLog();
    }
    // Each call overwrites the same area.bin, so a path from an earlier call now leads to the new
    // bytes. Another seed changes every byte: seeds 1 and 2 differ by one throughout.
    std::string file(size_t bytes, uint8_t seed) {
        const std::string path = (dir_ / "area.bin").string();
        std::string data(bytes, '\0');
        for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(seed + i * 13);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }
};

TEST_F(SecurityTransfersTest, ModeZeroWritesAndComparesOneSecuritySectorAtATime) {
    const std::string path = file(700, 1);
    ASSERT_EQ(DevWriteFile2RM(path.c_str(), 'D', kSecurityMode, 10, kArea, 1, 0), 0);
    uint16_t error = 0;
    ASSERT_EQ(compareFileToDevSectors('D', path.c_str(), kSecurityMode, 10, &error), 0) << error;
    auto log = sentSecurity();
    // 700 bytes take two sectors, 512 and 188 bytes, so there are two writes and then two reads,
    // for sectors 10, 11, 10, 11.
    ASSERT_EQ(log.size(), 4u);
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].cdb[1], i < 2 ? 0x60 : 0x61);
        EXPECT_EQ(little16(log[i].cdb.data() + 3), 10 + i % 2);
        EXPECT_EQ(little32(log[i].cdb.data() + 5), 0u);
    }
    const std::string other = file(700, 2);
    EXPECT_EQ(compareFileToDevSectors('D', other.c_str(), kSecurityMode, 10, &error), 8);
    EXPECT_EQ(error, 3143);
}

// Security sectors carry 16-bit numbers: a run that would wrap onto sector 0 is refused before
// any command goes out.
TEST_F(SecurityTransfersTest, RunsPastSector0xFFFFAreRefusedBeforeAnyCommand) {
    // Each run reaches exactly sector 0x10000, one too far: 513 bytes are two sectors from 0xFFFF,
    // and 0x101 sectors from 0xFF00 end there too.
    const struct {
        uint32_t start;
        size_t bytes;
    } cases[] = {{0xFFFF, 513}, {0xFF00, 0x100 * 512 + 1}, {0x10000, 1}, {0, 0x10000 * 512 + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const std::string path = file(c.bytes, 3);
        drive().clearLog();
        // The large area keeps result 3, for a file larger than the area, out of the way.
        EXPECT_EQ(DevWriteFile2RM(path.c_str(), 'D', kSecurityMode, c.start, 0x200000, 1, 0), 5);
        uint16_t error = 0;
        EXPECT_EQ(compareFileToDevSectors('D', path.c_str(), kSecurityMode, c.start, &error), 5);
        EXPECT_EQ(error, 3170);
        EXPECT_TRUE(sentSecurity().empty());
    }
    const std::string last = file(512, 4);
    EXPECT_EQ(DevWriteFile2RM(last.c_str(), 'D', kSecurityMode, 0xFFFE, kArea, 1, 0), 0) << "ends at 0xFFFE";
}

TEST_F(SecurityTransfersTest, ModeZeroKeepsTheWritersOtherResults) {
    const std::string path = file(2048, 5);
    // 2048 bytes are four sectors, one more than the area of 3.
    EXPECT_EQ(DevWriteFile2RM(path.c_str(), 'D', kSecurityMode, 0, 3, 1, 0), 3) << "larger than the area";
    failNext(0x60);
    EXPECT_EQ(DevWriteFile2RM(path.c_str(), 'D', kSecurityMode, 0, kArea, 1, 0), 5);
    uint16_t error = 0;
    // Armed after the write, so it strikes the compare's first read. The error number is the same
    // 3170 as for a refused run; the result, 7 instead of 5, tells them apart.
    failNext(0x61);
    EXPECT_EQ(compareFileToDevSectors('D', path.c_str(), kSecurityMode, 0, &error), 7);
    EXPECT_EQ(error, 3170);
}

}  // namespace
