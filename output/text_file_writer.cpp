#include "output/text_file_writer.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <unistd.h>

#include "platform/fs/fs.h"

namespace {

// Writes to one path take one of these locks, chosen by the path; texts of different paths
// rarely share one.
std::mutex& lockOfPath(const std::string& hostPath) {
    static std::mutex locks[64];
    return locks[std::hash<std::string>{}(hostPath) % std::size(locks)];
}

bool isBatchFile(const std::string& path) {
    if (path.size() < 3) return false;
    std::string tail = path.substr(path.size() - 3);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == "bat";
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Opens (creating when missing), moves to the end and writes text; the file is closed again.
// The files have fixed names in folders others may share: a link planted under such a name is
// never followed.
bool writeFile(const std::string& hostPath, int openFlags, const std::string& text) {
    int fd = open(hostPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | openFlags, 0666);
    if (fd < 0) return false;
    bool ok = lseek(fd, 0, SEEK_END) >= 0 && writeAll(fd, text);
    return close(fd) == 0 && ok;
}

}  // namespace

CTextFileWriter::~CTextFileWriter() { Close(); }

int CTextFileWriter::Append(std::string path, std::string text) {
    if (!Enabled && !isBatchFile(path)) return 0;
    std::string host = plat::fs::hostPath(path);
    std::lock_guard<std::mutex> serialised(lockOfPath(host));
    return writeFile(host, O_APPEND | (WriteThrough == 1 ? O_SYNC : 0), text) ? 0 : 1;
}

int CTextFileWriter::Overwrite(std::string path, std::string text) {
    if (!Enabled && !isBatchFile(path)) return 0;
    std::string host = plat::fs::hostPath(path);
    std::lock_guard<std::mutex> serialised(lockOfPath(host));
    return writeFile(host, O_TRUNC, text) ? 0 : 1;
}

int CTextFileWriter::Create(std::string path, std::string text) {
    std::string host = plat::fs::hostPath(path);
    std::lock_guard<std::mutex> serialised(lockOfPath(host));
    if (unlink(host.c_str()) != 0 && errno != ENOENT) return 1;
    return writeFile(host, O_EXCL, text) ? 0 : 1;
}

int CTextFileWriter::AppendFlush(std::string path, std::string text) {
    if (!Enabled) return 0;
    std::string host = plat::fs::hostPath(path);
    std::lock_guard<std::mutex> serialised(lockOfPath(host));
    if (Handle < 0) Handle = open(host.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Handle < 0) return -1;
    bool ok = lseek(Handle, 0, SEEK_END) >= 0 && writeAll(Handle, text) && fsync(Handle) == 0;
    Close();
    return ok ? 0 : -1;
}

int CTextFileWriter::SetWriteThrough(uint8_t writeThrough) {
    WriteThrough = writeThrough;
    return 0;
}

void CTextFileWriter::Close() {
    if (Handle >= 0) close(Handle);
    Handle = -1;
}
