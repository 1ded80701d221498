// Memory of whole pages taken from the system, zero and with every page already in place.
// A worker that fills a buffer of megabytes at once would otherwise take a page fault per page,
// and sixteen workers faulting at the same time queue on the process's one address-space lock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

class PageMemory {
public:
    PageMemory() = default;
    // Empty when the system cannot give that much.
    explicit PageMemory(size_t bytes);
    ~PageMemory();
    PageMemory(PageMemory&& other) noexcept;
    PageMemory& operator=(PageMemory&& other) noexcept;
    PageMemory(const PageMemory&) = delete;
    PageMemory& operator=(const PageMemory&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return data_ == nullptr; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace plat
