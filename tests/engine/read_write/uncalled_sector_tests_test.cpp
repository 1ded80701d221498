// The sector tests that only the second sequencer, or nothing yet, calls.
#include "media/fat_format.h"
#include "platform/volume/volume.h"
#include "tests/engine/read_write/read_write_fixture.h"
#include "tests/media/support/image_tools.h"

namespace {

using namespace rwtest;

class StrideOnDrive : public ReadWriteOnDrive {
public:
    // A cap of 0 stands for the slot's own capacity; another value makes the test treat the drive
    // as that many sectors long.
    int stride(uint8_t qc, int32_t times, uint32_t chipMB = 1024, uint32_t cap = 0) {
        return read_write(letter(), cap ? cap : capacity(), qc, 0, chipMB, times, &slot().ErrCode, &sectorsPerBlock_);
    }
    // Mirrors the places the stride test visits: 64 sectors at offset 1024 in each stride, as long
    // as they fit. A stride of 0x20000 over 2097152 sectors gives 16 chunks, the first at 1024 and
    // the last at 1967104.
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
    // The saved copies become the expectation: this run does not restore, so zeros have to be
    // found where the filled bytes were.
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
    // There are 64 chunks here, so read 67 lies past one backup read for each and is the third
    // compare read.
    drive().addFault(fault(emu::FaultKind::kFlipBits, kRead10, chunks.size() + 3));
    EXPECT_EQ(stride(1, 4), 34);
    EXPECT_EQ(slot().ErrCode, 3172);
    drive().clearFaults();
    expectRegionsHold(chunks, "after a difference");
}

TEST_F(StrideOnDrive, ManyTimesOnASmallFlashStillStepThroughTheDrive) {
    // 16384 sectors in strides of 2048 give 8 chunks. Restoring writes do not raise the count,
    // since the set holds start addresses.
    ASSERT_EQ(stride(1, 100, 64, 16384), 0) << slot().ErrCode;
    EXPECT_EQ(writtenSectors().size(), 8u);  // a stride of 2048 sectors
}

TEST_F(ReadWriteOnDrive, TheWholeDriveIsWrittenComparedAndFormatted) {
    // A drive of 64 flash blocks: 16384 sectors.
    drive().adjust([](emu::DriveState& s) {
        // Bytes 21 and 22 hold the block count low byte first; 64 blocks of 256 sectors make 16384
        // sectors. The replug below follows the change and can alter the drive letter.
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
    // At least 256 writes of full chunk size cover the drive; the bound leaves room for others of
    // that size.
    EXPECT_GE(patternWrites, 16384 / kChunk);
    auto volume = plat::volume::volumeInformation(static_cast<char>(letter()));
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->fileSystem, "FAT");

    drive().addFault(fault(emu::FaultKind::kFlipBits, kRead10, 3));  // the third chunk read back
    EXPECT_EQ(FullCapacityReadWriteBySector(letter(), &err), 8);
    EXPECT_EQ(err, 3172);
}

// A drive of 64 flash blocks (16384 sectors), formatted as one FAT volume behind an MBR.
class FilesOnDrive : public ReadWriteOnDrive {
public:
    void SetUp() override {
        // The base has to run first, because the drive, the slot and the folder used below come
        // from it.
        ReadWriteOnDrive::SetUp();
        drive().adjust([](emu::DriveState& s) {
            s.pages[proto::kPageRd][21] = 64;
            s.pages[proto::kPageRd][22] = 0;
        });
        drive().replug();
        slot().DriveLetters[0] = static_cast<uint8_t>(__builtin_ctz(plat::storage::backend().presentLetters()) + 'A');
        const TFormatOptions options{.VendorFlag = 0, .Area = 0, .PreferFat32 = 0, .ClusterSize = 0, .Mbr = 1,
                                     .Activate = 0, .BootSectorLabel = 1};
        uint8_t fatType = 0;
        ASSERT_EQ(buildTable(static_cast<char>(letter()), 0, kSectors, 0, "FILES", &fatType, options, media_), 0);
        // freeClusters also returns 0 when the volume cannot be queried, so this catches an
        // unreadable volume as well as a full one.
        ASSERT_GT(freeClusters(), 0u);
        // readBackOfFirstWrite takes the first logged write for file data, which holds only if the
        // formatting is gone from the log.
        drive().clearLog();
    }
    uint64_t freeClusters() {
        auto info = plat::volume::volumeInformation(static_cast<char>(letter()));
        return info ? info->freeClusters : 0;
    }
    int run() { return FullCapacityReadWriteByFile(letter(), &err_); }
    // The drive's volume passes fsck.fat -n and its root holds no test file.
    void expectCleanVolume(bool filesLeft = false) {
        media_test::TempFolder folder;
        // Cuts the volume out of the drive's image file, from behind the MBR to the last sector.
        // This bypasses the drive, so it works after a pull too.
        const std::string volume = media_test::extractVolume((dir_ / "drives/drive-00.img").string(),
                                                             media_.FormattedVolumeStart,
                                                             kSectors - media_.FormattedVolumeStart, folder.file("v.img"));
        const media_test::CommandResult fsck = media_test::run("fsck.fat -n " + media_test::quote(volume));
        EXPECT_EQ(fsck.status, 0) << fsck.output;
        // A failed run may leave its files behind; the file system still has to be consistent, but
        // the root need not be empty.
        if (filesLeft) return;
        auto root = plat::volume::listFolder(std::string(1, static_cast<char>(letter())) + ":\\");
        ASSERT_TRUE(root);
        EXPECT_TRUE(root->empty());
    }
    // Ordinals among the READ(10) and WRITE(10) commands of the log: the read of the sector that
    // the first write wrote (the first test file's data, read back).
    int readBackOfFirstWrite() {
        // Reads before the first write count too, because a fault's ordinal does: for read, read,
        // write X, read X the answer is 3. Without such a read it is 0, which no ordinal can be.
        std::optional<uint32_t> written;
        int reads = 0;
        for (const auto& e : drive().log()) {
            const uint32_t lba = uint32_t(e.cdb[2]) << 24 | uint32_t(e.cdb[3]) << 16 | uint32_t(e.cdb[4]) << 8 | e.cdb[5];
            if (e.cdb[0] == kWrite10 && !written) written = lba;
            if (e.cdb[0] != kRead10) continue;
            ++reads;
            if (written && lba == *written) return reads;
        }
        return 0;
    }

    static constexpr uint32_t kSectors = 16384;
    TMediaSlot media_;
    uint16_t err_ = 0;
};

TEST_F(FilesOnDrive, FillsTheFreeSpaceReadsItBackAndLeavesTheFreeCount) {
    const uint64_t before = freeClusters();
    ASSERT_EQ(run(), 0) << err_;
    EXPECT_EQ(freeClusters(), before);
    expectCleanVolume();
    // The last sector of the volume was written with the pattern.
    bool lastWritten = false;
    for (const auto& e : drive().log()) {
        const uint32_t lba = uint32_t(e.cdb[2]) << 24 | uint32_t(e.cdb[3]) << 16 | uint32_t(e.cdb[4]) << 8 | e.cdb[5];
        const uint32_t count = uint32_t(e.cdb[7]) << 8 | e.cdb[8];
        // Bytes 7 and 8 give the length in sectors, so a write of 64 sectors at 16320 ends at
        // 16384 and reaches the end of the volume.
        lastWritten |= e.cdb[0] == kWrite10 && lba + count == kSectors;
    }
    EXPECT_TRUE(lastWritten);
    ASSERT_EQ(run(), 0) << "again, over the deleted entries: " << err_;
    EXPECT_EQ(freeClusters(), before);
}

TEST_F(FilesOnDrive, AFlippedBitOnReadBackFails) {
    ASSERT_EQ(run(), 0) << err_;  // the root then holds deleted entries, as in the runs below
    // The ordinal is taken from the second run alone, which starts from the same directory state
    // as the faulty third one.
    drive().clearLog();
    ASSERT_EQ(run(), 0) << err_;
    const int nth = readBackOfFirstWrite();
    ASSERT_GT(nth, 0);
    emu::Fault flip = fault(emu::FaultKind::kFlipBits, kRead10, nth);
    flip.flipOffset = 100;
    drive().addFault(flip);
    EXPECT_EQ(run(), 16);
    EXPECT_EQ(err_, 3147);
    drive().clearFaults();
    expectCleanVolume(true);
}

TEST_F(FilesOnDrive, APulledDriveFailsTheFreeSpaceQuery) {
    // Each file is four writes (its data, the two FATs, its entry): pulled at the second file.
    drive().addFault(fault(emu::FaultKind::kPull, kWrite10, 5));
    // Write 5 is the first of the second file, so one file is already complete when the drive
    // goes.
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(err_, 3118);
    expectCleanVolume(true);
    // Reset so that the 3118 below has to come from the second run, which finds no drive and stops
    // earlier, with 1 instead of 4.
    err_ = 0;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(err_, 3118);
}

}  // namespace
