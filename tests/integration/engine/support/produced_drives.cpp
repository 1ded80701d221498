/*
 * Builds a set of drives once through the production program and copies them, with fresh parameter
 * files, into the folder of each test case. The constructor prepares the files before it starts
 * production, and copyInto repeats that preparation in the target. Flash files are copied extent
 * by extent.
 */
#include "tests/integration/engine/support/produced_drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/integration/engine/support/produce.h"
#include "tests/integration/engine/support/start_run.h"

namespace integration {

namespace {

constexpr size_t kCopyBytes = 1 << 20;

// The bytes [at, end) of one file into the other at the same offsets.
bool copyRange(int in, int out, off_t at, off_t end, std::vector<char>& buffer) {
    // A short read is no error, as the loop goes on from where it ended. The end of the file
    // before end, or a short write, fails the copy.
    while (at < end) {
        const size_t want = static_cast<size_t>(std::min<off_t>(end - at, static_cast<off_t>(buffer.size())));
        const ssize_t got = ::pread(in, buffer.data(), want, at);
        if (got <= 0 || ::pwrite(out, buffer.data(), static_cast<size_t>(got), at) != got) return false;
        at += got;
    }
    return true;
}

// Only the data extents are read and written; the holes between them stay holes.
bool copySparseFile(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    struct stat size {};
    // Giving the new file its full length first makes it one large hole, so a hole at the end is
    // kept though nothing is written there.
    bool copied = out >= 0 && ::fstat(in, &size) == 0 && ::ftruncate(out, size.st_size) == 0;
    std::vector<char> buffer(kCopyBytes);
    for (off_t data = 0; copied && (data = ::lseek(in, data, SEEK_DATA)) >= 0;) {
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        // The test also catches a failed search for the hole, which gives -1.
        copied = hole > data && copyRange(in, out, data, hole, buffer);
        data = hole;
    }
    if (out >= 0) ::close(out);
    ::close(in);
    return copied;
}

}  // namespace

ProducedDrives::ProducedDrives(int drives, ParameterChange change, Sequencer sequencer) : change_(change) {
    CopySamples(built_.path());
    if (change_) change_(built_.path());
    exitCode_ = Produce(built_.path(), drives, sequencer);
}

// The change runs again on new samples instead of the built folder's files being copied, so it
// must do the same each time it is called.
void ProducedDrives::copyInto(const fs::path& folder) const {
    CopySamples(folder);
    if (change_) change_(folder);
    CopySparseFiles(built_.path() / "drives", folder / "drives");
}

void CopySparseFiles(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        if (entry.is_regular_file()) {
            // A failed copy is reported with its path and the other files are still copied.
            EXPECT_TRUE(copySparseFile(entry.path(), to / entry.path().filename())) << entry.path();
        }
}

}  // namespace integration
