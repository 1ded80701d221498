#include "media/source_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>

#include "platform/sys/page_memory.h"

struct SourceCache::Chunk {
    // Pages of its own, as many as its bytes take: chunks made by one worker and let go by another
    // neither pile up in the allocator's per-thread pools nor cost a map and an unmap each, and a
    // small file's chunk takes no more pages than it needs.
    plat::PageMemory memory;
    uint32_t bytes = 0;  // of the file

    // Reads the chunk at `offset`; true when all its bytes came.
    bool load(int fd, uint64_t offset) {
        memory = plat::PageMemory(bytes, plat::PageMemory::Content::kAny);
        if (memory.empty()) return false;
        uint32_t got = 0;
        while (got < bytes) {
            const ssize_t n = ::pread(fd, memory.data() + got, bytes - got, off_t(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += uint32_t(n);
        }
        return true;
    }

    // The readers that came while the first one read it wait here.
    void finish(bool whole) {
        {
            std::lock_guard guard(lock);
            state = whole ? kReady : kFailed;
        }
        done.notify_all();
    }
    bool wait() {
        std::unique_lock guard(lock);
        done.wait(guard, [this] { return state != kLoading; });
        return state == kReady;
    }

    enum State { kLoading, kReady, kFailed };
    std::mutex lock;
    std::condition_variable done;
    State state = kLoading;
};

SourceCache& SourceCache::shared() {
    static SourceCache cache;
    return cache;
}

std::shared_ptr<const SourceCache::Chunk> SourceCache::chunk(const FileKey& file, uint64_t index, int fd) {
    const ChunkKey key{file, index};
    std::shared_ptr<Chunk> chunk;
    bool first = false;
    {
        std::lock_guard guard(lock_);
        auto found = chunks_.find(key);
        if (found != chunks_.end()) {
            chunk = found->second.first;
            order_.splice(order_.begin(), order_, found->second.second);
        } else {
            // A file the cache cannot keep open is read by each reader itself.
            if (!holdFileLocked(file, fd)) return nullptr;
            chunk = std::make_shared<Chunk>();
            chunk->bytes = uint32_t(std::min<uint64_t>(kChunkBytes, file.size - index * kChunkBytes));
            order_.push_front(key);
            chunks_.emplace(key, std::make_pair(chunk, order_.begin()));
            held_ += chunk->bytes;
            trimLocked();
            first = true;
        }
    }
    if (!first) return chunk->wait() ? chunk : nullptr;
    const bool whole = chunk->load(fd, index * kChunkBytes);
    if (whole) {
        std::lock_guard guard(lock_);
        ++chunksRead_;
    } else {
        forget(key, chunk);
    }
    chunk->finish(whole);
    return whole ? chunk : nullptr;
}

SourceCache::~SourceCache() {
    for (const auto& [key, held] : files_) ::close(held.fd);
}

bool SourceCache::holdFileLocked(const FileKey& file, int fd) {
    auto found = files_.find(file);
    if (found == files_.end()) {
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0) return false;
        found = files_.emplace(file, HeldFile{own, 0}).first;
    }
    ++found->second.chunks;
    return true;
}

void SourceCache::dropLocked(Chunks::iterator at) {
    held_ -= at->second.first->bytes;
    auto file = files_.find(at->first.file);
    if (--file->second.chunks == 0) {
        ::close(file->second.fd);
        files_.erase(file);
    }
    order_.erase(at->second.second);
    chunks_.erase(at);
}

void SourceCache::forget(const ChunkKey& key, const std::shared_ptr<Chunk>& chunk) {
    std::lock_guard guard(lock_);
    auto found = chunks_.find(key);
    if (found != chunks_.end() && found->second.first == chunk) dropLocked(found);
}

// The newest chunk always stays: it is the one being read.
void SourceCache::trimLocked() {
    while ((held_ > limit_ || files_.size() > kMaxFiles) && order_.size() > 1) dropLocked(chunks_.find(order_.back()));
}

std::shared_ptr<std::atomic<int>> SourceCache::join(const FileKey& file) {
    std::lock_guard guard(lock_);
    auto& readers = readers_[file];
    if (!readers) readers = std::make_shared<std::atomic<int>>(0);
    readers->fetch_add(1, std::memory_order_relaxed);
    return readers;
}

void SourceCache::leave(const FileKey& file) {
    std::lock_guard guard(lock_);
    auto found = readers_.find(file);
    if (found != readers_.end() && found->second->fetch_sub(1, std::memory_order_relaxed) == 1) readers_.erase(found);
}

uint64_t SourceCache::chunksRead() const {
    std::lock_guard guard(lock_);
    return chunksRead_;
}

size_t SourceCache::heldBytes() const {
    std::lock_guard guard(lock_);
    return held_;
}

SourceFile::SourceFile(int fd, SourceCache& cache) : fd_(fd), cache_(cache) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    key_ = {st.st_dev, st.st_ino, uint64_t(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    readers_ = cache_.join(key_);
    cached_ = true;
}

SourceFile::~SourceFile() {
    if (cached_) cache_.leave(key_);
}

bool SourceFile::holdChunk(uint64_t offset) {
    if (readers_->load(std::memory_order_relaxed) < 2) {
        current_.reset();
        return false;
    }
    const uint64_t index = offset / SourceCache::kChunkBytes;
    if (!current_ || currentIndex_ != index) {
        current_ = cache_.chunk(key_, index, fd_);
        currentIndex_ = index;
    }
    return current_ != nullptr;
}

ssize_t SourceFile::read(uint8_t* buffer, uint32_t bytes, uint64_t offset) {
    // Beyond the size the file had when it was opened: it has grown since, and is read directly.
    if (!cached_ || offset >= key_.size || !holdChunk(offset)) return ::pread(fd_, buffer, bytes, off_t(offset));
    const uint32_t within = uint32_t(offset - currentIndex_ * SourceCache::kChunkBytes);
    const uint32_t count = std::min(bytes, current_->bytes - within);
    std::memcpy(buffer, current_->memory.data() + within, count);
    return count;
}

const uint8_t* SourceFile::view(uint64_t offset, uint32_t bytes) {
    if (!cached_ || offset >= key_.size || !holdChunk(offset)) return nullptr;
    const uint32_t within = uint32_t(offset - currentIndex_ * SourceCache::kChunkBytes);
    return bytes <= current_->bytes - within ? current_->memory.data() + within : nullptr;
}
