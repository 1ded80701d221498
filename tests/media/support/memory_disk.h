// A disk in memory that records every command and can be told to fail some of them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "media/sector_disk.h"

namespace media_test {

// Tests reach the data, the log and the failure switches directly. Transfers address 512-byte
// sectors whatever blockLength was given; the block length shows only in what capacity reports.
class MemoryDisk : public SectorDisk {
public:
    struct Transfer {
        bool write;
        uint32_t lba;
        uint32_t count;
    };

    explicit MemoryDisk(uint32_t sectors, uint32_t blockLength = 512)
        : bytes(size_t(sectors) * 512, 0), blockLength_(blockLength) {}

    int read(uint32_t lba, uint32_t count, void* buffer) override {
        log.push_back({false, lba, count});
        // The command is logged before its outcome is decided, so a failed one shows up there too.
        // A counted failure comes first, and failIf is then not asked.
        if (failNext(failReads) || (failIf && failIf(log.back())) || uint64_t(lba + count) * 512 > bytes.size())
            return 5;
        std::memcpy(buffer, bytes.data() + size_t(lba) * 512, size_t(count) * 512);
        return 0;
    }
    int write(uint32_t lba, uint32_t count, const void* buffer) override {
        log.push_back({true, lba, count});
        if (failNext(failWrites) || (failIf && failIf(log.back())) || uint64_t(lba + count) * 512 > bytes.size())
            return 5;
        std::memcpy(bytes.data() + size_t(lba) * 512, buffer, size_t(count) * 512);
        return 0;
    }
    int capacity(uint32_t& blocks, uint32_t& blockLength) override {
        if (failCapacity) return 2;
        // Counted in device blocks, not sectors: 4000 sectors with blocks of 2048 bytes give
        // 2048000 / 2048 = 1000.
        blocks = uint32_t(bytes.size() / blockLength_);
        blockLength = blockLength_;
        return 0;
    }

    std::vector<uint8_t> bytes;
    std::vector<Transfer> log;
    int failWrites = 0;  // the next n writes fail
    int failReads = 0;
    bool failCapacity = false;
    std::function<bool(const Transfer&)> failIf;  // fails every transfer it picks

private:
    static bool failNext(int& counter) {
        // Zero lets the transfer through; a counter of 2 fails two transfers and then stays at 0.
        if (counter == 0) return false;
        --counter;
        return true;
    }
    uint32_t blockLength_;
};

}  // namespace media_test
