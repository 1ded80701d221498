#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "media/fat_names.h"
#include "device/byte_order.h"
#include "media/low_level_copy.h"
#include "media/source_cache.h"
#include "platform/sys/clock.h"

namespace {

constexpr uint32_t kEndOfChain = 0x0FFFFFFF;
constexpr uint64_t kLargestFatFile = 0xFFFFFFFFull;

// Reads `bytes` at `offset`, repeating a short read from the same position after 20 ms up to
// `retries` more times.
bool readFully(SourceFile& file, uint8_t* buffer, uint32_t bytes, uint64_t offset, int retries) {
    for (int attempt = 0;; ++attempt) {
        uint32_t got = 0;
        while (got < bytes) {
            ssize_t n = file.read(buffer + got, bytes - got, offset + got);
            if (n <= 0) break;
            got += uint32_t(n);
        }
        if (got == bytes) return true;
        if (attempt == retries) return false;
        plat::sleepMs(20);
    }
}

class HostFile {
public:
    explicit HostFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~HostFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

int CLowLevelCopy::WriteFileEntry(const std::string& hostFile, const plat::fs::FindRecord& record,
                                  Directory& directory) {
    // The entry's size field is 32 bits.
    if (record.size > kLargestFatFile) return kCopyFileTooLarge;
    // A file with data takes its first cluster before its entry is placed, so that a directory
    // that grows while the entry goes in cannot take the same cluster. An empty file takes none.
    uint32_t first = 0;
    if (record.size != 0) {
        first = FindFreeCluster();
        if (first == 0) return kCopyVolumeFull;
        SetFatEntry(first, kEndOfChain);
    }
    uint8_t entry[kDirEntryBytes] = {};
    SetEntryAttributesAndTimes(entry, record);
    putLittle16(entry + 20, first >> 16);
    putLittle16(entry + 26, first & 0xFFFF);
    if (int r = PlaceEntries(directory, record, entry, false)) return r;

    HostFile file(hostFile);
    if (file.fd() < 0) return kCopyCannotOpen;
    if (record.size != 0) {
        SourceFile source(file.fd());
        if (int r = WriteFileData(source, record.size, first)) return r;
    }
    nextClusterHint_ = FindFreeCluster();
    ++filesWritten_;
    return 0;
}

// The file's clusters, lowest free first; the data of consecutive clusters goes out as one
// command of at most 128 sectors, and is read from the host file with one read as far as the
// run can hold it. Data read for clusters beyond a run that ends early start the next run.
// Whole clusters that the shared source cache holds go out from the cache's own copy, with no
// copy into the run's buffer.
int CLowLevelCopy::WriteFileData(SourceFile& file, uint64_t size, uint32_t first) {
    const uint32_t clusterBytes = sectorsPerCluster_ * 512;
    const uint32_t runLimit = SectorDisk::kMaxTransferSectors / sectorsPerCluster_;
    uint8_t* run = io_.get();
    const uint8_t* data = run;  // where the run's bytes stand: the run's buffer or the cache's copy
    uint32_t runStart = first;
    uint32_t runClusters = 0;
    uint32_t ahead = 0;  // file bytes from `offset` on that already stand behind the run's clusters
    auto flush = [&]() {
        if (runClusters == 0) return 0;
        int r = disk_->write(ClusterToSector(runStart), runClusters * sectorsPerCluster_, data);
        if (data == run) {
            std::memmove(run, run + size_t(runClusters) * clusterBytes, ahead);
        } else {
            // The cache's copy is taken afresh where the next run starts.
            ahead = 0;
            data = run;
        }
        runClusters = 0;
        return r ? kCopyIoFailed : 0;
    };

    uint64_t offset = 0;
    for (uint32_t cluster = first;;) {
        if (runClusters != 0 && (cluster != runStart + runClusters || runClusters == runLimit)) {
            if (int r = flush()) return r;
        }
        if (runClusters == 0) runStart = cluster;
        uint8_t* at = run + size_t(runClusters) * clusterBytes;
        const uint64_t left = size - offset;
        const uint32_t bytes = left < clusterBytes ? uint32_t(left) : clusterBytes;
        if (ahead < bytes) {
            const uint64_t room = uint64_t(runLimit - runClusters) * clusterBytes;
            const uint32_t want = uint32_t(left < room ? left : room);
            const uint8_t* held = runClusters == 0 && want % clusterBytes == 0 ? file.view(offset, want) : nullptr;
            if (held) {
                data = held;
            } else {
                // A short read is tried again, ten times where it asks for whole clusters only.
                const int retries = want % clusterBytes == 0 ? 10 : 1;
                if (!readFully(file, at + ahead, want - ahead, offset + ahead, retries)) return kCopyIoFailed;
            }
            ahead = want;
        }
        if (bytes < clusterBytes) std::memset(at + bytes, 0, clusterBytes - bytes);
        ahead -= bytes;
        ++runClusters;
        offset += bytes;
        if (offset == size) {
            SetFatEntry(cluster, kEndOfChain);
            break;
        }
        const uint32_t next = FindFreeCluster();
        if (next == 0) return kCopyVolumeFull;
        SetFatEntry(cluster, next);
        SetFatEntry(next, kEndOfChain);
        cluster = next;
    }
    return flush();
}
