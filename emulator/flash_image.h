// The drive's flash as a sparse file of 512-byte sectors. Reads and writes go straight between
// the caller's buffer and the file; safe to use from several threads at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace emu {

class FlashImage {
public:
    FlashImage() = default;
    FlashImage(const FlashImage&) = delete;
    FlashImage& operator=(const FlashImage&) = delete;
    ~FlashImage();

    // Opens or creates the file and makes it sectors long (new space reads as zeros).
    bool open(const std::string& path, uint64_t sectors);
    uint64_t sectors() const { return sectors_; }

    // 0, or an errno value. The range must lie inside the image.
    int read(uint64_t sector, void* buffer, uint32_t bytes) const;
    int write(uint64_t sector, const void* buffer, uint32_t bytes);
    // Returns the whole flash to the erased state (zeros), keeping the space it holds.
    int erase();

private:
    int zero(off_t from, off_t to);

    int fd_ = -1;
    uint64_t sectors_ = 0;
};

}  // namespace emu
