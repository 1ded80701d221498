/*
 * Runs the region tests directly on the emulated drive and checks that the user's data survives
 * both failures and differences. Each run has a write pass, which reads a chunk twice as backup
 * before the pattern replaces it, and a compare pass, which also gives data back. Faults are aimed
 * by counting reads and writes across these passes, so a change in the number of commands per
 * chunk shifts the targets.
 */
#include "tests/engine/read_write/read_write_fixture.h"

namespace {

using namespace rwtest;

TEST_F(ReadWriteOnDrive, AfterTheWritePassEveryChunkCarriesFourCopiesOfThePattern) {
    // The drive goes away at the first read of the compare pass: what the write pass left stays.
    const auto regions = HeadTailRegions(capacity());
    // 32 chunks read twice make 64 reads, so the pull at read 65 hits the first compare read and
    // leaves no drive to restore to.
    const int writeReads = 2 * (2 * 1024 / kChunk);  // every chunk read twice for its backup
    drive().addFault(fault(emu::FaultKind::kPull, kRead10, writeReads + 1));
    EXPECT_EQ(headTail(), 16);
    EXPECT_EQ(slot().ErrCode, 3170);
    drive().replug();
    slot().DriveLetters[0] = static_cast<uint8_t>(__builtin_ctz(plat::storage::backend().presentLetters()) + 'A');
    auto pattern = FindPatternResource(kTestPatternType, kTestPatternId);
    ASSERT_EQ(pattern.size(), 8192u);
    for (const TTestRegion& r : regions)
        for (uint32_t s = r.First; s < r.End; s += kChunk) {
            std::vector<uint8_t> data(kChunk * 512);
            ASSERT_EQ(NT_ReadWrite(letter(), s, kChunk, data.data(), 1, 0, 0), 0);
            for (int copy = 0; copy < 4; ++copy)
                ASSERT_TRUE(std::equal(pattern.begin(), pattern.end(), data.begin() + copy * 8192)) << s << " " << copy;
        }
}

TEST_F(ReadWriteOnDrive, AFailingTestGivesEveryRegionItsDataBack) {
    const int chunks = 2 * 1024 / kChunk;  // per pass
    // With 64 backup reads, a flip at read 3 makes two readings of one chunk disagree. That counts
    // as a failed read, 16 with 3170, whereas a flip at read 66, the second compare read, is a
    // data difference, 34 with 3172. Read 84 is the twentieth compare read.
    const int backupReads = 2 * chunks;     // the write pass reads every chunk twice
    struct Case {
        const char* what;
        emu::Fault fault;
        int result;
        uint16_t errCode;
    } cases[] = {
        {"a pattern write fails in the second region",
         fault(emu::FaultKind::kTransport, kWrite10, chunks / 2 + 3), 16, 3170},
        {"a read of the write pass fails", fault(emu::FaultKind::kTransport, kRead10, 5), 16, 3170},
        {"a backup chunk reads differently twice", fault(emu::FaultKind::kFlipBits, kRead10, 3), 16, 3170},
        {"the data read back differ", fault(emu::FaultKind::kFlipBits, kRead10, backupReads + 2), 34, 3172},
        {"a read of the compare pass fails", fault(emu::FaultKind::kTransport, kRead10, backupReads + 20), 16, 3170},
        {"a restoring write fails", fault(emu::FaultKind::kTransport, kWrite10, chunks + 4), 16, 3170},
    };
    const auto regions = HeadTailRegions(capacity());
    for (Content content : {Content::kOwnBytes, Content::kSomeUniform}) {
        fillRegions(regions, content);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Both traces stay in scope, so a failure names the fault and the content together.
            SCOPED_TRACE(content == Content::kOwnBytes ? "bytes of their own" : "some chunks of one value");
            drive().clearFaults();
            drive().addFault(c.fault);
            slot().ErrCode = 0;
            EXPECT_EQ(headTail(), c.result);
            EXPECT_EQ(slot().ErrCode, c.errCode);
            drive().clearFaults();
            expectRegionsHold(regions, c.what);
        }
    }
}

TEST_F(ReadWriteOnDrive, TheProductionTestGivesItsDieRegionsBackToo) {
    const auto regions = DieBoundaryRegions(slot());
    // The ordinal below is right only for two regions of 2048 sectors, so the layout is pinned
    // down first.
    ASSERT_EQ(regions, (std::vector<TTestRegion>{{0, 2048}, {2095104, 2097152}}));
    fillRegions(regions);
    // 64 chunks need 128 backup reads; adding the 32 compare reads of the first region and 8 more
    // puts the flip at read 168, the eighth chunk of the last region.
    const int chunks = 2 * 2048 / kChunk;
    // The difference shows in the last region, after the first one has been given back.
    drive().addFault(fault(emu::FaultKind::kFlipBits, kRead10, 2 * chunks + chunks / 2 + 8));
    EXPECT_EQ(ReadWriteDieBoundary(letter(), capacity(), 0, 0, slot().FlashDetail.ChipSizeMB, 0, &slot().ErrCode,
                                   &slot(), &sectorsPerBlock_),
              34);
    EXPECT_EQ(slot().ErrCode, 3172);
    drive().clearFaults();
    expectRegionsHold(regions, "after the difference");
}

TEST_F(ReadWriteOnDrive, WithoutItsPatternTheTestFailsAndTouchesNothing) {
    uint16_t err = 0;
    EXPECT_EQ(ReadWriteRegions(letter(), capacity(), 0, 1024, HeadTailRegions(capacity()), {}, &err, &sectorsPerBlock_),
              1);
    EXPECT_EQ(err, 3003);
    EXPECT_TRUE(drive().log().empty());
}

}  // namespace
