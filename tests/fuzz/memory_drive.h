// The drive a fuzz input stands for: its bytes from sector 0 of a fixed-size drive whose other
// sectors read as zeros, so that a small input reaches the structures of a large volume (a FAT32
// boot sector can claim a FAT far behind the input). Reads past the drive's end fail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

class MemoryDrive {
public:
    static constexpr uint32_t kSectorBytes = 512;
    // 40 MB: room for a FAT32 volume of the smallest cluster count.
    static constexpr uint64_t kSectors = 81920;

    MemoryDrive(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint64_t sectors() const { return kSectors; }

    bool read(uint64_t sector, uint64_t count, uint8_t* buffer) const {
        if (sector > kSectors || count > kSectors - sector) return false;
        if (count == 0) return true;
        const uint64_t begin = sector * kSectorBytes;
        const uint64_t bytes = count * kSectorBytes;
        const uint64_t present = begin < size_ ? std::min<uint64_t>(size_ - begin, bytes) : 0;
        if (present != 0) std::memcpy(buffer, data_ + begin, present);
        std::memset(buffer + present, 0, bytes - present);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};
