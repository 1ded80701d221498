// The sector test of the second sequencer: one chunk at every stride of the drive.
#include <algorithm>
#include <cstring>
#include <vector>

#include "records/globals.h"
#include "device/sector_io.h"
#include "device/standard_commands.h"
#include "engine/read_write/read_write_test.h"
#include "engine/read_write/sector_test_steps.h"
#include "media/low_level_copy.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

using namespace sector_test;

constexpr uint32_t kChunkOffset = 1024;  // the chunk of a position starts this far behind it
constexpr uint32_t kStrideUnit = 2048;
constexpr uint32_t kSmallFlashMB = 128;
constexpr uint32_t kRewritePauseMs = 50;
constexpr uint16_t kCustomerWithoutFileGuard = 0x8B;
constexpr size_t kBackupBuffer = 0, kWrittenBuffer = 1, kZerosBuffer = 2, kReadBuffer = 3;

// The generator every chunk is made with, seeded anew with the time for each chunk.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & 0x7FFF;
    }

private:
    uint32_t state_;
};

// Each 15-bit number is scaled to a byte, so 32767 gives 255 and 16384 gives 127, and then 1 to 8
// go over the first eight bytes. The seed is not kept, so the verify pass needs the stored copy of
// the chunk to compare with.
void fillRandom(uint8_t* chunk) {
    Random random(static_cast<uint32_t>(plat::clock().utcSeconds()));
    for (uint32_t i = 0; i < kChunkBytes; ++i) chunk[i] = static_cast<uint8_t>(random.next() * 255 / 0x7FFF);
    for (uint8_t i = 0; i < 8; ++i) chunk[i] = static_cast<uint8_t>(i + 1);
}

uint32_t strideOf(uint32_t chipSizeMB, uint8_t qcFlag, int32_t qcTimes) {
    uint32_t stride = chipSizeMB < kSmallFlashMB ? 0x8000 : 0x20000;
    // Rounding down to whole units keeps the spacing a multiple of 2048: 3 times on a flash of 128
    // MB or more gives 131072 / 3 = 43690, which is 21 whole units, so 43008. With 100 times on a
    // smaller one, 32768 / 100 = 327 rounds down to 0, and the lower limit makes it 2048.
    if (qcFlag && qcTimes >= 2 && qcTimes <= 100) stride = stride / uint32_t(qcTimes) / kStrideUnit * kStrideUnit;
    // Many times on a small flash would leave no stride at all.
    return std::max(stride, kStrideUnit);
}

// Two passes go over the positions: the first backs up and overwrites, the second compares and
// restores. restored_ never exceeds writtenCount_, and the chunks between the two may still carry
// test data, which is what restoreRest works on.
class StrideTest {
public:
    StrideTest(uint8_t letter, uint8_t qcFlag, uint8_t vendor, uint16_t* errCode)
        : letter_(letter), qc_(qcFlag != 0), vendor_(vendor), errCode_(errCode) {}

    // From the worker's kept memory; each chunk of the first two is written before it is read.
    bool allocate(uint32_t chunks) {
        const size_t bytes = size_t(chunks) * kChunkBytes;
        backup_ = workerBuffer(kBackupBuffer, bytes);
        written_ = workerBuffer(kWrittenBuffer, bytes);
        zeros_ = workerBuffer(kZerosBuffer, kChunkBytes);
        read_ = workerBuffer(kReadBuffer, kChunkBytes);
        if (!backup_ || !written_ || !zeros_ || !read_) return false;
        // The region test uses the same buffer number for its fill value, and production runs
        // write this buffer to the drive, so it has to be cleared on each allocate.
        std::memset(zeros_, 0, kChunkBytes);
        return true;
    }

    int run(uint32_t start, uint32_t capacity, uint32_t stride) {
        // The sum is made in 64 bits so that it cannot wrap and pass the check. A chunk must fit
        // whole: from start 0 a drive needs 1024 + 64 = 1088 sectors to get one position; with
        // fewer, both passes are empty and the result is 0.
        for (uint32_t p = start; uint64_t(p) + kChunkOffset + kChunkSectors <= capacity; p += stride)
            positions_.push_back(p + kChunkOffset);
        plat::debugOut("read write 1");
        for (size_t i = 0; i < positions_.size(); ++i)
            if (int r = writeChunk(i)) return r;
        plat::debugOut("read write 2");
        for (size_t i = 0; i < positions_.size(); ++i)
            if (int r = verifyChunk(i)) return r;
        return 0;
    }

    // After a failure every chunk that was written and not yet restored gets its restore.
    void restoreRest() {
        // Results are ignored here, so one failed restore does not stop the others and the caller
        // keeps the first error. If the compare fails at index 2 of 5 chunks, indexes 2, 3 and 4
        // are written.
        for (size_t i = restored_; i < writtenCount_; ++i) restore(i);
        restored_ = writtenCount_;
    }

private:
    uint8_t* backup(size_t i) { return backup_ + i * kChunkBytes; }
    uint8_t* written(size_t i) { return written_ + i * kChunkBytes; }
    int transfer(size_t i, uint8_t* buffer, int isRead) {
        return NT_ReadWrite(letter_, positions_[i], kChunkSectors, buffer, isRead, vendor_, 0);
    }
    // QC runs give the drive its data back; production runs leave zeros.
    int restore(size_t i) { return transfer(i, qc_ ? backup(i) : zeros_, 0); }

    int writeChunk(size_t i) {
        if (transfer(i, backup(i), 1) != 0) {
            plat::debugOut("read 1 test offset %d", positions_[i]);
            return fail(errCode_, 3170, 16);
        }
        fillRandom(written(i));
        // Counted before the write, because a write that fails may have changed part of the chunk.
        // A failed backup read returns earlier, so a chunk without a backup is left alone.
        writtenCount_ = i + 1;
        if (transfer(i, written(i), 0) == 0) return 0;
        plat::sleepMs(kRewritePauseMs);
        return transfer(i, written(i), 0) == 0 ? 0 : fail(errCode_, 3171, 17);
    }

    int verifyChunk(size_t i) {
        if (transfer(i, read_, 1) != 0) {
            plat::debugOut("verify 1 test offset %d", positions_[i]);
            return fail(errCode_, 3170, 33);
        }
        if (std::memcmp(read_, written(i), kChunkBytes) != 0) return fail(errCode_, 3172, 34);
        // A failure here leaves restored_ at this chunk, so restoreRest tries it once more.
        if (restore(i) != 0) return fail(errCode_, 3171, qc_ ? 35 : 36);
        restored_ = i + 1;
        return 0;
    }

    uint8_t letter_;
    bool qc_;
    uint8_t vendor_;
    uint16_t* errCode_;
    std::vector<uint32_t> positions_;
    uint8_t* backup_ = nullptr;
    uint8_t* written_ = nullptr;
    uint8_t* zeros_ = nullptr;
    uint8_t* read_ = nullptr;
    size_t writtenCount_ = 0;
    size_t restored_ = 0;
};

}  // namespace

int read_write(uint8_t letter, uint32_t capacity, uint8_t qcFlag, uint8_t transferMode, uint32_t chipSizeMB,
               int32_t qcTimes, uint16_t* errCode, uint32_t* sectorsPerBlock) {
    if (!errCode || !sectorsPerBlock) return 1;
    uint32_t blocks = 0;
    uint16_t blockLength = 0;
    if (NT_GetCapacity(letter, &blocks, &blockLength) != 0) return fail(errCode, 3144, 2);
    *sectorsPerBlock = blockLength / kSectorSize;
    plat::debugOut("  read_write");
    if (capacity == 0 || chipSizeMB == 0) return fail(errCode, 3003, 1);
    if (int r = waitReady(letter, errCode)) return r;

    const uint32_t stride = strideOf(chipSizeMB, qcFlag, qcTimes);
    StrideTest test(letter, qcFlag, transferMode, errCode);
    // The extra chunk covers a last partial stride: 300000 sectors at stride 131072 give 2 + 1 =
    // 3, for the positions counted from 0, 131072 and 262144. A later start never needs more.
    if (!test.allocate(capacity / stride + 1)) return fail(errCode, 3004, 4);
    uint32_t start = 0;
    // QC runs keep clear of the files on the drive.
    if (qcFlag && BuildInfo.CustomerCode != kCustomerWithoutFileGuard)
        start = CLowLevelCopy().GetFreeClusterSector(static_cast<char>(letter));
    int result = test.run(start, capacity, stride);
    if (result != 0) test.restoreRest();
    plat::debugOut("  read_write-->End");
    return result;
}
