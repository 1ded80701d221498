/*
 * Turns system texts into host paths and answers questions about the files they name. The file
 * queries and makeDirectory resolve their path with hostPath and treat an empty one as a failure,
 * reported as false or nullopt. programFolder and tempFolder take no path and fall back to a fixed
 * folder, so their result is never empty.
 */
#include "platform/fs/fs.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::fs {

bool isDrivePath(const std::string& s) {
    if (s.size() < 2 || s[1] != ':') return false;
    char c = s[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string hostPath(const std::string& s) {
    if (s.empty() || isDrivePath(s)) return s;
    if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') return s;  // "\\.\X:", "\\server\share"
    std::string out = s;
    for (char& c : out)
        if (c == '\\') c = '/';
    if (s[0] == '\\') {
        // The root of the current drive: the working folder.
        std::size_t i = out.find_first_not_of('/');
        out = "./" + (i == std::string::npos ? std::string() : out.substr(i));
    }
    return out;
}

namespace {

bool statOf(const std::string& path, struct stat& st) {
    std::string p = hostPath(path);
    if (p.empty()) return false;
    return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

std::optional<uint64_t> fileSize(const std::string& path) {
    struct stat st {};
    if (!statOf(path, st) || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool opensAsFile(const std::string& path) {
    std::string p = hostPath(path);
    if (p.empty()) return false;
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait; the type check below
    // then rejects it.
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok;
}

bool exists(const std::string& path) {
    struct stat st {};
    return statOf(path, st);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return statOf(path, st) && S_ISDIR(st.st_mode);
}

bool makeDirectory(const std::string& path, unsigned mode) {
    std::string p = hostPath(path);
    if (p.empty()) return false;
    if (::mkdir(p.c_str(), static_cast<mode_t>(mode)) == 0) return true;
    // EEXIST also comes when a plain file has that name, so the type is checked.
    return errno == EEXIST && isDirectory(p);
}

std::string programFolder() {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    // readlink adds no terminating zero; its count alone gives the length.
    buf.resize(static_cast<std::size_t>(n));
    std::size_t slash = buf.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return buf.substr(0, slash);
}

std::string tempFolder() {
    const char* t = std::getenv("TMPDIR");
    std::string s = (t && *t) ? t : "/tmp";
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace plat::fs
