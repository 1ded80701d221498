/*
 * Answers listings, sizes and reads for two kinds of path. Each public call first tests for a
 * drive path: those go through view(), which splits off the letter and keeps one FatView per drive
 * in views_, and the others go to the host's file calls. open() returns a Reader that hides which
 * side the bytes come from. A drive without a view ends like a missing file or folder, as nullopt
 * or nullptr.
 */
#include "media/path_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>

#include "media/source_cache.h"
#include "platform/fs/fs.h"
#include "platform/fs/host_listing.h"

namespace {

// Windows' MAX_PATH: a drive path this long or longer names nothing. It also ends the walk of a
// damaged drive whose folder is its own ancestor.
constexpr size_t kMaxPath = 260;

// Through the shared source cache: the slots that compare one source tree read it once.
class HostReader : public PathAccess::Reader {
public:
    // Takes over the descriptor, which the destructor closes; the caller must not close it as
    // well.
    explicit HostReader(int fd) : fd_(fd), source_(fd) {}
    ~HostReader() override { ::close(fd_); }
    uint32_t read(uint8_t* buffer, uint32_t bytes) override {
        uint32_t done = 0;
        while (done < bytes) {
            // A single read may bring less than asked, so the loop goes on until the request is
            // full, the file ends or an error comes. position_ moves by what arrived, and the next
            // read() or view() continues there.
            ssize_t n = source_.read(buffer + done, bytes - done, position_);
            if (n <= 0) break;
            done += uint32_t(n);
            position_ += uint64_t(n);
        }
        return done;
    }
    const uint8_t* view(uint32_t bytes) override {
        const uint8_t* held = source_.view(position_, bytes);
        // Without a held view the position stays put, so the caller can fetch the same bytes with
        // read().
        if (held) position_ += bytes;
        return held;
    }

private:
    int fd_;
    SourceFile source_;
    uint64_t position_ = 0;
};

// Leaves view() to the base class, whose nullptr sends the caller to read().
class VolumeReader : public PathAccess::Reader {
public:
    explicit VolumeReader(std::unique_ptr<plat::volume::FatFile> file) : file_(std::move(file)) {}
    uint32_t read(uint8_t* buffer, uint32_t bytes) override { return file_->read(buffer, bytes); }

private:
    std::unique_ptr<plat::volume::FatFile> file_;
};

}  // namespace

plat::volume::FatView* PathAccess::view(const std::string& path, std::string& rest) {
    if (!plat::fs::isDrivePath(path)) return nullptr;
    const char letter = char(std::toupper(static_cast<unsigned char>(path[0])));
    // Drops the letter and the colon: "x:\dir" gives the key X and the rest "\dir".
    rest = path.substr(2);
    auto found = views_.find(letter);
    // A drive is opened once per object. A null view is stored too, so later calls for that letter
    // fail without another try.
    if (found == views_.end()) found = views_.emplace(letter, plat::volume::openLetter(letter)).first;
    return found->second.get();
}

std::optional<std::vector<PathAccess::Entry>> PathAccess::list(const std::string& folder) {
    std::vector<Entry> entries;
    std::string rest;
    if (plat::fs::isDrivePath(folder)) {
        if (folder.size() >= kMaxPath) return std::nullopt;
        plat::volume::FatView* v = view(folder, rest);
        auto listing = v ? v->list(rest) : std::nullopt;
        if (!listing) return std::nullopt;
        for (const auto& e : *listing) entries.push_back({e.name, e.isDirectory()});
        return entries;
    }
    auto listing = plat::fs::listFolder(folder);
    if (!listing) return std::nullopt;
    for (const auto& r : *listing) entries.push_back({r.name, r.isDirectory()});
    return entries;
}

std::optional<uint64_t> PathAccess::fileSize(const std::string& file) {
    std::string rest;
    if (plat::fs::isDrivePath(file)) {
        plat::volume::FatView* v = view(file, rest);
        auto entry = v ? v->find(rest) : std::nullopt;
        if (!entry || entry->isDirectory()) return std::nullopt;
        return entry->size;
    }
    return plat::fs::fileSize(file);
}

std::unique_ptr<PathAccess::Reader> PathAccess::open(const std::string& file) {
    std::string rest;
    if (plat::fs::isDrivePath(file)) {
        plat::volume::FatView* v = view(file, rest);
        auto opened = v ? v->openFile(rest) : nullptr;
        if (!opened) return nullptr;
        return std::make_unique<VolumeReader>(std::move(opened));
    }
    // A read-only open() also succeeds on a folder, so the descriptor alone would not prove that
    // the path names a file.
    if (!plat::fs::opensAsFile(file)) return nullptr;
    int fd = ::open(plat::fs::hostPath(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<HostReader>(fd);
}
