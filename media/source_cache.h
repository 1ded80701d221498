// The host files a Start copies, writes or compares, read once and shared by the slots that use
// them: a file's bytes are kept in chunks of 8 MiB, each read from the file by the first slot that
// needs it while the others wait for it and take a copy. Chunks stay while a reader holds one and,
// up to the cache's bound, a while after (least recently used go first), so sixteen slots walking
// the same file read it once and a folder larger than memory still fits. A reader alone with its
// file reads it itself: the cache would only add a copy. A file is known by its
// device, inode, size and modification time: a file changed on disk is read afresh. The cache
// keeps each file it holds chunks of open, so that its inode cannot pass to a new file meanwhile.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>

class SourceCache {
public:
    static constexpr uint32_t kChunkBytes = 8u << 20;
    static constexpr size_t kDefaultLimit = 64u << 20;
    static constexpr size_t kMaxFiles = 64;

    explicit SourceCache(size_t limitBytes = kDefaultLimit) : limit_(limitBytes) {}
    ~SourceCache();
    SourceCache(const SourceCache&) = delete;
    SourceCache& operator=(const SourceCache&) = delete;

    // The one of the process.
    static SourceCache& shared();

    struct FileKey {
        dev_t device;
        ino_t inode;
        uint64_t size;
        int64_t modifiedSeconds;
        int64_t modifiedNanoseconds;
        auto operator<=>(const FileKey&) const = default;
    };
    struct Chunk;

    // The chunk of `index`, read through fd when no one has read it yet; nullptr when the read
    // failed or the file ended early (the caller then reads the file itself).
    std::shared_ptr<const Chunk> chunk(const FileKey& file, uint64_t index, int fd);

    // One more, or one less, reader of the file: the count of its readers open now.
    std::shared_ptr<std::atomic<int>> join(const FileKey& file);
    void leave(const FileKey& file);

    // How many chunks were read from files, and the memory of the chunks the cache holds now.
    uint64_t chunksRead() const;
    size_t heldBytes() const;

private:
    struct ChunkKey {
        FileKey file;
        uint64_t index;
        auto operator<=>(const ChunkKey&) const = default;
    };
    using Order = std::list<ChunkKey>;
    using Chunks = std::map<ChunkKey, std::pair<std::shared_ptr<Chunk>, Order::iterator>>;
    struct HeldFile {
        int fd;         // the cache's own descriptor of the file
        size_t chunks;  // how many of its chunks the cache holds
    };

    bool holdFileLocked(const FileKey& file, int fd);
    void dropLocked(Chunks::iterator at);
    void forget(const ChunkKey& key, const std::shared_ptr<Chunk>& chunk);
    void trimLocked();

    const size_t limit_;
    mutable std::mutex lock_;
    Chunks chunks_;
    std::map<FileKey, HeldFile> files_;
    std::map<FileKey, std::shared_ptr<std::atomic<int>>> readers_;
    Order order_;  // most recently used first
    size_t held_ = 0;
    uint64_t chunksRead_ = 0;
};

// A host file read through the shared cache, by position. The descriptor stays the caller's; a
// file that is no regular file is read directly.
class SourceFile {
public:
    explicit SourceFile(int fd, SourceCache& cache = SourceCache::shared());
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // As pread: the count read (at most up to the end of a chunk), 0 at the end of the file, -1
    // when the file cannot be read.
    ssize_t read(uint8_t* buffer, uint32_t bytes, uint64_t offset);
    // The cache's own copy of [offset, offset + bytes), valid until the next call on this object;
    // nullptr when those bytes do not lie in one chunk of the cache (read them instead). Only for
    // reading: the bytes are shared with every other reader of the file.
    const uint8_t* view(uint64_t offset, uint32_t bytes);

private:
    // The chunk that holds offset, taken from the cache when it is not the current one; false
    // when the file is read directly there (another reader of it is open only meanwhile).
    bool holdChunk(uint64_t offset);

    int fd_;
    SourceCache& cache_;
    bool cached_ = false;
    SourceCache::FileKey key_{};
    std::shared_ptr<std::atomic<int>> readers_;
    uint64_t currentIndex_ = 0;
    std::shared_ptr<const SourceCache::Chunk> current_;
};
