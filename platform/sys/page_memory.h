// Memory of whole pages with every page already in place. A worker that fills a buffer of
// megabytes at once would otherwise take a page fault per page, and sixteen workers faulting at
// the same time queue on the process's one address-space lock. Memory let go is kept for the next
// block of the same size, up to a few blocks, rather than unmapped: an unmap stops every thread of
// the process to drop its address translations, and new pages cost the system more than reusing
// these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

class PageMemory {
public:
    enum class Content { kZero, kAny };  // kAny: the caller writes every byte before it reads one

    PageMemory() = default;
    // Empty when the system cannot give that much.
    explicit PageMemory(size_t bytes, Content content = Content::kZero);
    ~PageMemory();
    PageMemory(PageMemory&& other) noexcept;
    PageMemory& operator=(PageMemory&& other) noexcept;
    PageMemory(const PageMemory&) = delete;
    PageMemory& operator=(const PageMemory&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return data_ == nullptr; }

private:
    void release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace plat
