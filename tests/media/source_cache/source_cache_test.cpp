// The shared cache of source files: what it gives is what pread gives, the slots that read one
// file at once read it from the file once, it holds no more than its bound, and a file changed
// on disk is read afresh.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

#include "media/source_cache.h"
#include "tests/media/support/image_tools.h"

using namespace media_test;

namespace {

constexpr uint32_t kChunk = SourceCache::kChunkBytes;

std::string patterned(size_t bytes, uint8_t seed) {
    std::string data(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) data[i] = char((i * 131 + i / 4093 + seed) & 0xFF);
    return data;
}

void writeFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

class OpenFile {
public:
    explicit OpenFile(const std::string& path, int flags = O_RDONLY) : fd_(::open(path.c_str(), flags)) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Every byte of [offset, offset + bytes) as the reads give them, in as many reads as it takes.
std::string readAll(SourceFile& file, uint64_t offset, uint32_t bytes) {
    std::string got;
    std::vector<uint8_t> buffer(bytes);
    while (got.size() < bytes) {
        const ssize_t n = file.read(buffer.data(), uint32_t(bytes - got.size()), offset + got.size());
        if (n <= 0) break;
        got.append(reinterpret_cast<const char*>(buffer.data()), size_t(n));
    }
    return got;
}

// A second reader of the file, open while it lives: with it the first one reads through the
// cache, as the slots of a Start do.
class OtherReader {
public:
    OtherReader(const std::string& path, SourceCache& cache) : fd_(path), file_(fd_.fd(), cache) {}

private:
    OpenFile fd_;
    SourceFile file_;
};

class SourceCacheTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string src() const { return folder.file("src"); }
};

TEST_F(SourceCacheTest, ReadsGiveWhatTheFileHoldsAsPreadDoes) {
    const std::string data = patterned(2 * kChunk + 777, 1);
    writeFile(src(), data);
    OpenFile fd(src());
    SourceCache cache;
    SourceFile file(fd.fd(), cache);
    OtherReader other(src(), cache);
    struct Case {
        uint64_t offset;
        uint32_t bytes;
        ssize_t firstRead;  // one read stops at the end of a chunk or of the file
    };
    const Case cases[] = {
        {0, 512, 512},
        {kChunk - 100, 300, 100},
        {kChunk, kChunk, kChunk},
        {2 * kChunk + 700, 512, 77},
        {data.size(), 512, 0},
        {data.size() + 4096, 512, 0},
        {5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<uint8_t> buffer(c.bytes + 1);
        EXPECT_EQ(file.read(buffer.data(), c.bytes, c.offset), c.firstRead);
        const uint64_t end = std::min<uint64_t>(c.offset + c.bytes, data.size());
        const std::string expected = c.offset < data.size() ? data.substr(c.offset, end - c.offset) : "";
        EXPECT_EQ(readAll(file, c.offset, c.bytes), expected);
    }
}

TEST_F(SourceCacheTest, AReaderAloneReadsTheFileItselfUntilAnotherOneComes) {
    const std::string data = patterned(3 * kChunk, 8);
    writeFile(src(), data);
    OpenFile fd(src());
    SourceCache cache;
    SourceFile file(fd.fd(), cache);
    EXPECT_TRUE(readAll(file, 0, kChunk) == data.substr(0, kChunk));
    EXPECT_EQ(file.view(0, 512), nullptr);
    EXPECT_EQ(cache.chunksRead(), 0u);
    {
        OtherReader other(src(), cache);
        EXPECT_TRUE(readAll(file, kChunk, kChunk) == data.substr(kChunk, kChunk));
        EXPECT_EQ(cache.chunksRead(), 1u);
    }
    EXPECT_TRUE(readAll(file, 2 * kChunk, kChunk) == data.substr(2 * kChunk, kChunk));
    EXPECT_EQ(cache.chunksRead(), 1u);
}

TEST_F(SourceCacheTest, ViewsAreTheFileBytesWhereOneChunkHoldsThem) {
    const std::string data = patterned(2 * kChunk + 777, 7);
    writeFile(src(), data);
    OpenFile fd(src());
    SourceCache cache;
    SourceFile file(fd.fd(), cache);
    OtherReader other(src(), cache);
    struct Case {
        uint64_t offset;
        uint32_t bytes;
        bool held;
    };
    const Case cases[] = {
        {0, 32768, true},
        {kChunk - 32768, 32768, true},
        {kChunk - 100, 200, false},  // across two chunks
        {2 * kChunk, 777, true},
        {2 * kChunk, 778, false},  // beyond the end
        {data.size(), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const uint8_t* view = file.view(c.offset, c.bytes);
        ASSERT_EQ(view != nullptr, c.held);
        if (view) {
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(view), c.bytes) == data.substr(c.offset, c.bytes));
        }
    }
}

TEST_F(SourceCacheTest, SixteenReadersOfOneFileReadItOnce) {
    const std::string data = patterned(5 * kChunk + 3000, 2);
    writeFile(src(), data);
    SourceCache cache;
    constexpr size_t kReaders = 16;
    std::vector<std::unique_ptr<OpenFile>> fds;
    std::vector<std::unique_ptr<SourceFile>> files;
    for (size_t i = 0; i < kReaders; ++i) {
        fds.push_back(std::make_unique<OpenFile>(src()));
        files.push_back(std::make_unique<SourceFile>(fds.back()->fd(), cache));
    }
    // Where each reader first got other bytes than the file holds; the file's size when it never did.
    std::vector<uint64_t> firstWrong(kReaders, data.size());
    std::vector<std::thread> readers;
    for (size_t i = 0; i < kReaders; ++i) {
        readers.emplace_back([&, i] {
            // Each reader asks in its own piece size, as the copier and the compares do.
            const uint32_t piece = 4096u << (i % 5);
            for (uint64_t at = 0; at < data.size() && firstWrong[i] == data.size(); at += piece)
                if (readAll(*files[i], at, piece) != data.substr(at, piece)) firstWrong[i] = at;
        });
    }
    for (std::thread& t : readers) t.join();
    for (uint64_t at : firstWrong) EXPECT_EQ(at, data.size());
    EXPECT_EQ(cache.chunksRead(), 6u);
}

TEST_F(SourceCacheTest, HoldsNoMoreThanItsBound) {
    const std::string data = patterned(9 * kChunk, 3);
    writeFile(src(), data);
    OpenFile fd(src());
    SourceCache cache(3 * size_t(kChunk));
    SourceFile file(fd.fd(), cache);
    OtherReader other(src(), cache);
    for (uint64_t at = 0; at < data.size(); at += 65536) {
        ASSERT_EQ(readAll(file, at, 65536), data.substr(at, 65536));
        EXPECT_LE(cache.heldBytes(), 3 * size_t(kChunk));
    }
    // Reading it again reads the chunks that were let go once more.
    SourceFile again(fd.fd(), cache);
    EXPECT_EQ(readAll(again, 0, 65536), data.substr(0, 65536));
    EXPECT_EQ(cache.chunksRead(), 10u);
}

// A small file's chunk counts against the bound by its own bytes, so that a folder of small files
// stays held while its slots walk it.
TEST_F(SourceCacheTest, SmallFilesCountByTheirOwnSize) {
    constexpr int kFiles = 20;
    constexpr uint32_t kBytes = 10000;
    SourceCache cache(kChunk);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = folder.file("small" + std::to_string(i));
            if (pass == 0) writeFile(path, patterned(kBytes, uint8_t(i)));
            OpenFile fd(path);
            SourceFile file(fd.fd(), cache);
            OtherReader other(path, cache);
            ASSERT_TRUE(readAll(file, 0, kBytes) == patterned(kBytes, uint8_t(i)));
        }
    }
    EXPECT_EQ(cache.chunksRead(), uint64_t(kFiles)) << "the second pass read nothing again";
    EXPECT_EQ(cache.heldBytes(), size_t(kFiles) * kBytes);
}

// Both ways a file changes between two Starts: rewritten in place (a new modification time), and
// deleted and written anew with the same size and time (its inode could pass to the new file).
TEST_F(SourceCacheTest, FileChangedOnDiskIsReadAfresh) {
    const timespec sameTime[2] = {{0, UTIME_OMIT}, {1234567, 0}};
    const timespec laterTime[2] = {{0, UTIME_OMIT}, {1234568, 0}};
    struct Case {
        bool replaced;
        const timespec* times;
    };
    for (const Case& c : {Case{false, laterTime}, Case{true, sameTime}}) {
        SCOPED_TRACE(c.replaced);
        SourceCache cache;
        const std::string path = src();
        writeFile(path, patterned(kChunk + 10, 4));
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), sameTime, 0), 0);
        {
            OpenFile fd(path);
            SourceFile file(fd.fd(), cache);
            OtherReader other(path, cache);
            readAll(file, 0, kChunk + 10);
        }
        if (c.replaced) {
            ASSERT_EQ(::unlink(path.c_str()), 0);
        }
        const std::string changed = patterned(kChunk + 10, 5);
        writeFile(path, changed);
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), c.times, 0), 0);
        OpenFile fd(path);
        SourceFile file(fd.fd(), cache);
        OtherReader other(path, cache);
        EXPECT_TRUE(readAll(file, 0, kChunk + 10) == changed);
        EXPECT_EQ(cache.chunksRead(), 4u) << "both chunks read anew";
    }
}

TEST_F(SourceCacheTest, FileThatShrankOrCannotBeReadAnswersAsPread) {
    const std::string data = patterned(3 * kChunk, 6);
    writeFile(src(), data);
    SourceCache cache;
    OpenFile fd(src());
    SourceFile file(fd.fd(), cache);
    OtherReader other(src(), cache);
    ASSERT_EQ(::truncate(src().c_str(), kChunk + kChunk / 2), 0);
    EXPECT_TRUE(readAll(file, 0, 3 * kChunk) == data.substr(0, kChunk + kChunk / 2));
    EXPECT_EQ(readAll(file, 2 * kChunk, 100), "");

    OpenFile writeOnly(src(), O_WRONLY);
    SourceFile unreadable(writeOnly.fd(), cache);
    uint8_t buffer[16];
    EXPECT_EQ(unreadable.read(buffer, sizeof buffer, 0), -1);
}

}  // namespace
