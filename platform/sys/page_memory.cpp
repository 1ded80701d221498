/*
 * Hands out page-aligned blocks, taking a spare of the same size if there is one and mapping new
 * memory otherwise. A destroyed or overwritten PageMemory offers its block to a process-wide,
 * mutex-guarded list of spares and unmaps it only when the list refuses. Sizes are rounded to
 * whole pages first, so requests that differ slightly can share spares.
 */
#include "platform/sys/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace plat {
namespace {

size_t wholePages(size_t bytes) {
    static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 5000 becomes 9095 / 4096 = 2 pages, or 8192 bytes.
    return (bytes + page - 1) / page * page;
}

// Blocks let go, by their size in whole pages.
class SpareBlocks {
public:
    static SpareBlocks& shared() {
        static SpareBlocks* const spares = new SpareBlocks;  // outlives every static PageMemory
        return *spares;
    }

    uint8_t* take(size_t size) {
        std::lock_guard guard(lock_);
        for (size_t i = 0; i < blocks_.size(); ++i) {
            if (blocks_[i].second != size) continue;
            uint8_t* block = blocks_[i].first;
            // The last entry fills the gap, as order does not matter here.
            blocks_[i] = blocks_.back();
            blocks_.pop_back();
            kept_ -= size;
            return block;
        }
        return nullptr;
    }

    bool keep(uint8_t* block, size_t size) {
        std::lock_guard guard(lock_);
        // Refuses once 32 blocks are held or the total would pass 64 MiB; the block then stays the
        // caller's to unmap.
        if (blocks_.size() >= kBlocksKept || kept_ + size > kBytesKept) return false;
        blocks_.emplace_back(block, size);
        kept_ += size;
        return true;
    }

private:
    static constexpr size_t kBlocksKept = 32;
    static constexpr size_t kBytesKept = size_t{64} << 20;
    std::mutex lock_;
    std::vector<std::pair<uint8_t*, size_t>> blocks_;
    size_t kept_ = 0;
};

}  // namespace

PageMemory::PageMemory(size_t bytes, Content content) {
    if (bytes == 0) return;
    const size_t size = wholePages(bytes);
    if (uint8_t* spare = SpareBlocks::shared().take(size)) {
        // A spare still holds its last user's bytes, while newly mapped anonymous pages are
        // already zero and need no clearing.
        if (content == Content::kZero) std::memset(spare, 0, size);
        data_ = spare;
    } else {
        void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        // Leaves data_ null and size_ 0, which callers see through empty().
        if (memory == MAP_FAILED) return;
        data_ = static_cast<uint8_t*>(memory);
    }
    // The rounded size, which may exceed the request; unmapping and matching spares both depend on
    // it.
    size_ = size;
}

PageMemory::~PageMemory() { release(); }

PageMemory::PageMemory(PageMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageMemory& PageMemory::operator=(PageMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void PageMemory::release() {
    // Once kept, the block may be taken by another thread at once, so it must not be used after
    // this.
    if (data_ && !SpareBlocks::shared().keep(data_, size_)) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace plat
