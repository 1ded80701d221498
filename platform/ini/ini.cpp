#include "platform/ini/ini.h"

#include "platform/fs/fs.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat::ini {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// What reading the file found out.
enum class Load { Ok, Missing, Failed };

// The whole file; Missing when it does not exist or is no regular file (a folder reads as
// missing), Failed when it exists but cannot be read. opened receives the status of the file
// that was read.
Load loadFile(const std::string& hostPath, std::string& out, struct stat* opened = nullptr) {
    out.clear();
    if (hostPath.empty()) return Load::Missing;
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Load::Missing : Load::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Load::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Load::Missing;
    }
    if (opened) *opened = st;
    // The size is a first guess: the file may grow or shrink while it is read.
    std::size_t done = 0;
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        if (done == out.size()) out.resize(2 * out.size());
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return Load::Failed;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    return Load::Ok;
}

struct Line {
    std::size_t begin;    // first byte
    std::size_t end;      // end of the content (before "\r\n" or "\n")
    std::size_t next;     // first byte of the next line
};

std::vector<Line> splitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        pos = 3;  // byte-order mark: not part of the first line
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        std::size_t next = nl == std::string::npos ? text.size() : nl + 1;
        std::size_t contentEnd = (end > pos && text[end - 1] == '\r') ? end - 1 : end;
        lines.push_back({pos, contentEnd, next});
        pos = next;
    }
    return lines;
}

// The name of a section header line, or nullopt for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    std::size_t close = t.rfind(']');
    if (close == std::string_view::npos || close == 0) return std::nullopt;
    return trim(t.substr(1, close - 1));
}

struct Found {
    bool section = false;
    std::size_t sectionLine = 0;  // index of the header
    std::size_t lastLine = 0;     // index of the last non-blank line of the section
    bool key = false;
    std::size_t keyLine = 0;
    std::string_view keyText;     // the key as the file spells it (trimmed)
    std::string_view value;       // blanks and one pair of quotes removed
};

Found find(const std::string& text, const std::vector<Line>& lines, std::string_view section,
           std::string_view key) {
    Found f;
    section = trim(section);
    key = trim(key);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line(text.data() + lines[i].begin, lines[i].end - lines[i].begin);
        auto name = sectionName(line);
        if (f.section) {
            if (name) break;  // the first matching section ends here
            if (!trim(line).empty()) f.lastLine = i;
            if (f.key) continue;
            std::size_t eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            std::string_view k = trim(line.substr(0, eq));
            if (!sameName(k, key)) continue;
            std::string_view v = trim(line.substr(eq + 1));
            if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') ||
                                  (v.front() == '\'' && v.back() == '\'')))
                v = v.substr(1, v.size() - 2);
            f.key = true;
            f.keyLine = i;
            f.keyText = k;
            f.value = v;
        } else if (name && sameName(*name, section)) {
            f.section = true;
            f.sectionLine = i;
            f.lastLine = i;
        }
    }
    return f;
}

// A file's text as one read found it, cut into lines.
struct Text {
    std::string text;
    std::vector<Line> lines;
};

// What tells one version of a file from another. A file changed in place gets a later change
// time (a change after a look at the file's times gets a time of its own on file systems that
// hand out fine-grained times, ext4 and tmpfs among them); a file replaced by another is another
// inode, or at least another change time.
struct Version {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    struct timespec changed;

    explicit Version(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim), changed(st.st_ctim) {}
    bool operator==(const Version& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The text last read of each file with the version it came from: a read that finds the file
// still that version (one stat) takes the text again instead of opening and reading the file. A
// replacement by this process forgets the file, and while this process holds a file's lock, the
// file is read from the disk and not kept: a counter is always read as it is.
class ReadCache {
public:
    std::shared_ptr<const Text> find(const std::string& hostPath, const Version& version) {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = kept_.find(hostPath);
        return it != kept_.end() && it->second.version == version ? it->second.text : nullptr;
    }
    void keep(const std::string& hostPath, const Version& version, std::shared_ptr<const Text> text) {
        std::lock_guard<std::mutex> guard(lock_);
        if (locked_.count(hostPath)) return;
        if (kept_.size() >= kMaxFiles) kept_.clear();
        kept_.insert_or_assign(hostPath, Kept{version, std::move(text)});
    }
    void forget(const std::string& hostPath) {
        std::lock_guard<std::mutex> guard(lock_);
        kept_.erase(hostPath);
    }
    void lock(const std::string& hostPath) {
        std::lock_guard<std::mutex> guard(lock_);
        ++locked_[hostPath];
        kept_.erase(hostPath);
    }
    void unlock(const std::string& hostPath) {
        std::lock_guard<std::mutex> guard(lock_);
        if (auto it = locked_.find(hostPath); it != locked_.end() && --it->second == 0) locked_.erase(it);
    }

private:
    static constexpr std::size_t kMaxFiles = 64;
    struct Kept {
        Version version;
        std::shared_ptr<const Text> text;
    };
    std::mutex lock_;
    std::map<std::string, Kept> kept_;
    std::map<std::string, int> locked_;
};

ReadCache& readCache() {
    static ReadCache cache;
    return cache;
}

// The file's text, or nullptr when it is missing or cannot be read.
std::shared_ptr<const Text> readText(const std::string& hostPath) {
    struct stat st {};
    if (hostPath.empty() || ::stat(hostPath.c_str(), &st) != 0) return nullptr;
    if (auto kept = readCache().find(hostPath, Version(st))) return kept;
    auto text = std::make_shared<Text>();
    if (loadFile(hostPath, text->text, &st) != Load::Ok) return nullptr;
    text->lines = splitLines(text->text);
    readCache().keep(hostPath, Version(st), text);
    return text;
}

std::optional<std::string> lookup(const std::string& path, const std::string& section,
                                  const std::string& key) {
    const std::shared_ptr<const Text> t = readText(fs::hostPath(path));
    if (!t) return std::nullopt;
    Found f = find(t->text, t->lines, section, key);
    if (!f.key) return std::nullopt;
    return std::string(f.value);
}

std::string cut(std::string s, std::size_t size) {
    if (size == 0) return std::string();
    if (s.size() > size - 1) s.resize(size - 1);
    return s;
}

uint32_t parseNumber(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    uint32_t v = 0;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        for (i += 2; i < s.size(); ++i) {
            char c = s[i];
            uint32_t d;
            if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
            else break;
            v = v * 16u + d;
        }
    } else {
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10u + static_cast<uint32_t>(s[i] - '0');
    }
    return negative ? 0u - v : v;
}

// Whether the text begins with what parseNumber reads as digits.
bool startsWithNumber(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

std::mutex& writeLock() {
    static std::mutex m;
    return m;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool validEntry(const Entry& e) {
    std::string_view sec = trim(e.section), k = trim(e.key);
    return !sec.empty() && !k.empty() && !hasLineBreak(sec) && !hasLineBreak(k) && !hasLineBreak(e.value) &&
           sec.find(']') == std::string_view::npos && k.find('=') == std::string_view::npos;
}

// The text with [section] key set to value: the key's line rewritten in place, or a new line
// after the last line of the section, or a new section at the end.
std::string withEntry(const std::string& text, const Entry& e) {
    std::string_view sec = trim(e.section), k = trim(e.key);
    auto lines = splitLines(text);
    std::string eol = "\r\n";
    if (std::size_t nl = text.find('\n'); nl != std::string::npos)
        eol = (nl > 0 && text[nl - 1] == '\r') ? "\r\n" : "\n";
    Found f = find(text, lines, sec, k);

    std::string out;
    if (f.key) {
        const Line& ln = lines[f.keyLine];
        std::size_t indent = ln.begin;
        while (indent < ln.end && isBlank(text[indent])) ++indent;
        out.reserve(text.size() + e.value.size() + 8);
        out.append(text, 0, indent);
        out.append(f.keyText);
        out += '=';
        out += e.value;
        out.append(text, ln.end, std::string::npos);
        return out;
    }
    std::string entry = std::string(k) + "=" + e.value + eol;
    std::size_t at;
    std::string head;
    if (f.section) {
        const Line& last = lines[f.lastLine];
        at = last.next;
        if (text[last.next - 1] != '\n') head = eol;  // the last line had no line break
    } else {
        at = text.size();
        if (!lines.empty() && text.back() != '\n') head = eol;
        entry = "[" + std::string(sec) + "]" + eol + entry;
    }
    out.reserve(text.size() + entry.size() + head.size());
    out.append(text, 0, at);
    out += head;
    out += entry;
    out.append(text, at, std::string::npos);
    return out;
}

WriteFunction& writeFunction() {
    static WriteFunction write = ::write;
    return write;
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = writeFunction()(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a rename in folder survive a power cut.
bool syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Replaces the file at target with data through a new file in the same folder and a rename;
// the data and the rename are on the disk before it returns.
bool replaceFile(const std::string& target, const std::string& data, const struct stat* old) {
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    static std::atomic<unsigned> serial{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/." + base + ".tmp" + std::to_string(::getpid()) + "-" +
               std::to_string(serial.fetch_add(1));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, data);
    if (ok && old) ok = ::fchmod(fd, old->st_mode & 07777) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok && syncFolder(folder);
}

// A file the user may not write is not replaced, though its folder would allow the rename: the
// read-only attribute holds for everyone, as on the platform whose files these are.
bool writable(const std::string& target, const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0 && ::access(target.c_str(), W_OK) == 0;
}

}  // namespace

std::string readString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& fallback, std::size_t size) {
    auto v = lookup(path, section, key);
    return cut(v ? *v : fallback, size);
}

bool hasKey(const std::string& path, const std::string& section, const std::string& key) {
    return lookup(path, section, key).has_value();
}

uint32_t readInt(const std::string& path, const std::string& section, const std::string& key,
                 int64_t fallback) {
    auto v = lookup(path, section, key);
    if (!v || v->empty()) return static_cast<uint32_t>(fallback);
    return parseNumber(*v);
}

std::optional<uint32_t> readNumber(const std::string& path, const std::string& section,
                                   const std::string& key) {
    auto v = lookup(path, section, key);
    if (!v || !startsWithNumber(*v)) return std::nullopt;
    return parseNumber(*v);
}

bool writeString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
    return writeStrings(path, {{section, key, value}});
}

bool writeStrings(const std::string& path, const std::vector<Entry>& entries) {
    if (entries.empty()) return true;
    for (const Entry& e : entries)
        if (!validEntry(e)) return false;

    std::lock_guard<std::mutex> g(writeLock());
    std::string target = fs::hostPath(path);
    if (target.empty() || fs::isDrivePath(target) || target.back() == '/') return false;
    // A link is followed: the file it names is replaced, the link stays.
    struct stat lst {};
    if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char* real = ::realpath(target.c_str(), nullptr);
        if (real) {
            target = real;
            std::free(real);
        }
    }

    std::string text;
    Load l = loadFile(target, text);
    struct stat st {};
    bool existed = ::stat(target.c_str(), &st) == 0;
    if (l == Load::Failed || (existed && (!S_ISREG(st.st_mode) || !writable(target, st)))) return false;
    for (const Entry& e : entries) text = withEntry(text, e);
    const bool replaced = replaceFile(target, text, existed ? &st : nullptr);
    readCache().forget(fs::hostPath(path));
    readCache().forget(target);
    return replaced;
}

void setWriteFunction(WriteFunction write) { writeFunction() = write ? write : ::write; }

FileLock::FileLock(const std::string& path) {
    std::string p = fs::hostPath(path);
    if (p.empty() || fs::isDrivePath(p)) return;
    file_ = p;
    readCache().lock(file_);
    p += ".lock";
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    int r;
    do {
        r = ::flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    if (!file_.empty()) readCache().unlock(file_);
}

}  // namespace plat::ini
