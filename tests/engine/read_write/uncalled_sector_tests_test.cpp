// The sector tests that only the second sequencer, or nothing yet, calls.
#include "platform/volume/volume.h"
#include "tests/engine/read_write/read_write_fixture.h"

namespace {

using namespace rwtest;

class StrideOnDrive : public ReadWriteOnDrive {
public:
    int stride(uint8_t qc, int32_t times, uint32_t chipMB = 1024, uint32_t cap = 0) {
        return read_write(letter(), cap ? cap : capacity(), qc, 0, chipMB, times, &slot().ErrCode, &sectorsPerBlock_);
    }
    static std::vector<TTestRegion> chunksEvery(uint32_t stride, uint32_t capacity) {
        std::vector<TTestRegion> out;
        for (uint32_t p = 0; p + 1024 + kChunk <= capacity; p += stride) out.push_back({p + 1024, p + 1024 + kChunk});
        return out;
    }
};

TEST_F(StrideOnDrive, ProductionRunsLeaveZerosAtEveryStride) {
    const auto chunks = chunksEvery(0x20000, capacity());
    ASSERT_EQ(chunks.size(), 16u);
    fillRegions(chunks);
    drive().clearLog();
    ASSERT_EQ(stride(0, 0), 0) << slot().ErrCode;
    std::set<uint32_t> expected;
    for (const auto& c : chunks) expected.insert(c.First);
    EXPECT_EQ(writtenSectors(), expected);
    for (auto& o : original_) std::fill(o.begin(), o.end(), 0);
    expectRegionsHold(chunks, "zeros");
}

TEST_F(StrideOnDrive, QcRunsGiveTheDataBackAlsoAfterAFailure) {
    const auto chunks = chunksEvery(0x20000 / 4, capacity());
    fillRegions(chunks);
    ASSERT_EQ(stride(1, 4), 0) << slot().ErrCode;
    expectRegionsHold(chunks, "after a pass");
    // The tenth chunk's write fails, and its second try too.
    drive().addFault(fault(emu::FaultKind::kTransport, kWrite10, 10, 2));
    EXPECT_EQ(stride(1, 4), 17);
    EXPECT_EQ(slot().ErrCode, 3171);
    drive().clearFaults();
    expectRegionsHold(chunks, "after a failure");
    drive().addFault(fault(emu::FaultKind::kFlipBits, kRead10, chunks.size() + 3));
    EXPECT_EQ(stride(1, 4), 34);
    EXPECT_EQ(slot().ErrCode, 3172);
    drive().clearFaults();
    expectRegionsHold(chunks, "after a difference");
}

TEST_F(StrideOnDrive, ManyTimesOnASmallFlashStillStepThroughTheDrive) {
    ASSERT_EQ(stride(1, 100, 64, 16384), 0) << slot().ErrCode;
    EXPECT_EQ(writtenSectors().size(), 8u);  // a stride of 2048 sectors
}

TEST_F(ReadWriteOnDrive, TheWholeDriveIsWrittenComparedAndFormatted) {
    // A drive of 64 flash blocks: 16384 sectors.
    drive().adjust([](emu::DriveState& s) {
        s.pages[proto::kPageRd][21] = 64;
        s.pages[proto::kPageRd][22] = 0;
    });
    drive().replug();
    slot().DriveLetters[0] = static_cast<uint8_t>(__builtin_ctz(plat::storage::backend().presentLetters()) + 'A');
    drive().clearLog();
    uint16_t err = 0;
    ASSERT_EQ(FullCapacityReadWriteBySector(letter(), &err), 0) << err;
    size_t patternWrites = 0;
    for (const auto& e : drive().log())
        if (e.cdb[0] == kWrite10 && e.length == kChunk * 512) ++patternWrites;
    EXPECT_GE(patternWrites, 16384 / kChunk);
    auto volume = plat::volume::volumeInformation(static_cast<char>(letter()));
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->fileSystem, "FAT");

    drive().addFault(fault(emu::FaultKind::kFlipBits, kRead10, 3));  // the third chunk read back
    EXPECT_EQ(FullCapacityReadWriteBySector(letter(), &err), 8);
    EXPECT_EQ(err, 3172);
}

}  // namespace
