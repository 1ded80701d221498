// The drive's flash as a sparse file of 512-byte sectors. Reads and writes go straight between
// the caller's buffer and the file; safe to use from several threads at once.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "emulator/erase_map.h"

namespace emu {

class FlashImage {
public:
    FlashImage() = default;
    FlashImage(const FlashImage&) = delete;
    FlashImage& operator=(const FlashImage&) = delete;
    // Gives up what an erase left marked, so that the file holds what the drive reads.
    ~FlashImage();

    // Opens or creates the file and makes it sectors long (new space reads as zeros). The marks
    // of an erase lie beside it, in the file of the same name ending in ".erased".
    bool open(const std::string& path, uint64_t sectors);
    uint64_t sectors() const { return sectors_; }

    // 0, or an errno value. The range must lie inside the image.
    int read(uint64_t sector, void* buffer, uint32_t bytes) const;
    int write(uint64_t sector, const void* buffer, uint32_t bytes);
    // Returns the whole flash to the erased state (zeros): the extents written so far are
    // marked, zeroed around the next writes that cover them in part, and cut out of the file
    // when the image closes if no write has covered them by then.
    int erase();

private:
    int readMarked(off_t at, char* p, off_t end) const;
    int writeMarked(off_t at, const char* p, off_t end);
    int releaseMarked();
    int zero(off_t from, off_t to);

    int fd_ = -1;
    uint64_t sectors_ = 0;
    mutable std::mutex eraseLock_;  // guards erased_
    EraseMap erased_;
    std::atomic<bool> anyMarked_{false};
};

}  // namespace emu
