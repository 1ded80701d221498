/*
 * Opens a FAT12, FAT16 or FAT32 volume on a sector source and finds, lists and reads its files.
 * open tries the source's first sector as a boot sector and then the first partition; load works
 * out the layout, gets the FAT into memory and reads the label. After that, paths are resolved
 * folder by folder from the root, and file contents come from following cluster chains through the
 * table in memory. The source counts in 512-byte sectors whatever the volume's own sector size, so
 * positions are scaled before each read.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/volume/fat_entries.h"
#include "platform/volume/kept_fat.h"
#include "platform/volume/volume.h"

namespace plat::volume {

namespace {

// Besides the 55 AA mark and the jump opcode, the bytes per sector, sectors per cluster and number
// of FATs must not be zero; load divides by the first two.
bool looksLikeBootSector(const uint8_t* s) {
    return s[510] == 0x55 && s[511] == 0xAA && (s[0] == 0xEB || s[0] == 0xE9) && u16At(s + 11) != 0 && s[13] != 0 &&
           s[16] != 0;
}

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace

std::unique_ptr<FatView> FatView::open(std::shared_ptr<SectorSource> source) { return open(std::move(source), nullptr); }

std::unique_ptr<FatView> FatView::open(std::shared_ptr<SectorSource> source, KeptFat* kept) {
    if (!source) return nullptr;
    std::unique_ptr<FatView> view(new FatView);
    view->source_ = std::move(source);
    uint8_t first[512];
    if (!view->source_->read(0, 1, first)) return nullptr;
    if (view->load(0, kept)) return view;
    if (first[510] != 0x55 || first[511] != 0xAA) return nullptr;
    // The first entry of a partition table starts at byte 446: its type is at offset 4 (0 means
    // unused) and its first sector at offset 8.
    const uint32_t partitionStart = u32At(first + 446 + 8);
    if (first[446 + 4] == 0 || partitionStart == 0 || !view->load(partitionStart, kept)) return nullptr;
    return view;
}

bool FatView::load(uint64_t volumeStart, KeptFat* kept) {
    uint8_t boot[512];
    if (!source_->read(volumeStart, 1, boot) || !looksLikeBootSector(boot)) return false;
    const uint32_t bytesPerSector = u16At(boot + 11);
    if (bytesPerSector % 512 != 0) return false;
    // With 2048-byte sectors scale is 4, so sector 10 of the volume is sector 40 from its start on
    // the source.
    const uint32_t scale = bytesPerSector / 512;
    const uint32_t reserved = u16At(boot + 14);
    const uint32_t fats = boot[16];
    const uint32_t rootEntries = u16At(boot + 17);
    // The 16-bit field is 0 when the count is in the 32-bit one; the FAT size below follows the
    // same rule.
    const uint64_t total = u16At(boot + 19) ? u16At(boot + 19) : u32At(boot + 32);
    const uint32_t fatSize = u16At(boot + 22) ? u16At(boot + 22) : u32At(boot + 36);
    // Rounded up to whole sectors: 512 entries of 32 bytes fill 32 sectors of 512 bytes. FAT32 has
    // 0 entries here, as its root is a cluster chain.
    const uint32_t rootSectors = (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
    const uint64_t meta = reserved + uint64_t(fats) * fatSize + rootSectors;
    // The unsigned subtraction total - meta below relies on this check.
    if (fatSize == 0 || meta >= total) return false;
    // A volume that ends beyond its drive is damaged: its FAT is not read (it could claim
    // gigabytes), and no more clusters are counted than the drive holds.
    uint8_t last[512];
    if (!source_->read(volumeStart + total * scale - 1, 1, last)) return false;

    info_ = {};
    info_.bytesPerSector = bytesPerSector;
    info_.sectorsPerCluster = boot[13];
    info_.totalClusters = (total - meta) / boot[13];
    // The number of clusters alone decides the FAT type; the type text in the boot sector is not
    // consulted.
    info_.fatBits = info_.totalClusters < 4085 ? 12 : info_.totalClusters < 65525 ? 16 : 32;
    info_.fileSystem = info_.fatBits == 32 ? "FAT32" : "FAT";
    info_.serial = u32At(boot + (info_.fatBits == 32 ? 67 : 39));

    volumeStart_ = volumeStart;
    fatStart_ = volumeStart + uint64_t(reserved) * scale;
    fatCount_ = fats;
    fatSectors_ = uint64_t(fatSize) * scale;
    const uint32_t fsInfo = info_.fatBits == 32 ? u16At(boot + 48) : 0;
    // 0 means that there is no FSInfo sector: the volume is not FAT32, or the field is 0 or points
    // past the reserved sectors.
    fsInfoSector_ = fsInfo != 0 && fsInfo < reserved ? volumeStart + uint64_t(fsInfo) * scale : 0;
    rootStart_ = fatStart_ + uint64_t(fats) * fatSize * scale;
    rootSectors_ = rootSectors * scale;
    dataStart_ = rootStart_ + rootSectors_;
    rootCluster_ = info_.fatBits == 32 ? u32At(boot + 44) : 0;

    // The table has two entries before that of cluster 2, and the extra 2 bytes cover the rounding
    // of 12-bit entries. For 2847 clusters of FAT12 this is 2849 * 12 / 8 + 2 = 4275 bytes, or 9
    // sectors.
    const uint64_t fatBytesNeeded = (info_.totalClusters + 2) * info_.fatBits / 8 + 2;
    const uint32_t fatSectorsToRead = uint32_t((fatBytesNeeded + 511) / 512);
    if (fatSectorsToRead > uint64_t(fatSize) * scale) return false;
    // With equal boot and last sectors at the same start, the kept table and its free count are
    // used without reading or counting again.
    if (kept && kept->holds(volumeStart, boot, last)) {
        fat_ = kept->fat;
        info_.freeClusters = kept->freeClusters;
    } else {
        // Every byte of it is read from the volume.
        fat_ = std::make_shared<plat::PageMemory>(size_t(fatSectorsToRead) * 512, plat::PageMemory::Content::kAny);
        if (fat_->empty() || !source_->read(fatStart_, fatSectorsToRead, fat_->data())) return false;
        info_.freeClusters = countFreeClusters();
        if (kept) kept->keep(volumeStart, boot, last, fat_, info_.freeClusters);
    }
    // A root folder that cannot be read leaves the label empty but does not fail the open.
    if (auto root = directoryBytes(rootCluster_)) parseEntries(*root, &info_.label);
    return true;
}

// A plain scan of the entries rather than nextCluster per cluster: the table of a large volume
// holds hundreds of thousands of them, and every view of a drive counts them again.
uint64_t FatView::countFreeClusters() const {
    const uint64_t end = info_.totalClusters + 2;
    const uint8_t* fat = fat_->data();
    uint64_t free = 0;
    if (info_.fatBits == 32) {
        for (uint64_t c = 2; c < end; ++c) free += (u32At(fat + c * 4) & 0x0FFFFFFF) == 0;
    } else if (info_.fatBits == 16) {
        for (uint64_t c = 2; c < end; ++c) free += u16At(fat + c * 2) == 0;
    } else {
        for (uint64_t c = 2; c < end; ++c) free += nextCluster(uint32_t(c)) == 0;
    }
    return free;
}

uint32_t FatView::nextCluster(uint32_t cluster) const {
    if (info_.fatBits == 12) {
        // Two 12-bit entries share three bytes. Cluster 2 is the low 12 bits of the pair at byte
        // 3, cluster 3 the high 12 bits of the pair at byte 4.
        const size_t at = cluster + cluster / 2;
        const uint32_t pair = u16At(fat_->data() + at);
        return cluster & 1 ? pair >> 4 : pair & 0xFFF;
    }
    if (info_.fatBits == 16) return u16At(fat_->data() + size_t(cluster) * 2);
    // The top four bits of a FAT32 entry are reserved and not part of the cluster number.
    return u32At(fat_->data() + size_t(cluster) * 4) & 0x0FFFFFFF;
}

bool FatView::isEndOfChain(uint32_t value) const {
    const uint32_t bad = info_.fatBits == 12 ? 0xFF7 : info_.fatBits == 16 ? 0xFFF7 : 0x0FFFFFF7;
    // Free and reserved values, the bad mark, the end marks and numbers past the last cluster all
    // stop a chain, so callers test a value here before they look up its successor.
    return value < 2 || value >= bad || value >= info_.totalClusters + 2;
}

// Counts the consecutive clusters of a chain from first, which must be a valid cluster. With 5 ->
// 6 -> 7 -> 12 the run from 5 is 3. The result is at least 1.
uint32_t FatView::runLength(uint32_t first, uint64_t most) const {
    uint32_t length = 1;
    for (uint32_t c = first; length < most; ++length, ++c) {
        const uint32_t next = nextCluster(c);
        if (next != c + 1 || isEndOfChain(next)) break;
    }
    return length;
}

bool FatView::readClusters(uint32_t first, uint32_t count, uint8_t* buffer) {
    const uint32_t clusterSectors = info_.sectorsPerCluster * (info_.bytesPerSector / 512);
    // Cluster numbers start at 2, so cluster 2 lies at dataStart_.
    return source_->read(dataStart_ + uint64_t(first - 2) * clusterSectors, count * clusterSectors, buffer);
}

// The clusters a byte count needs, each run of consecutive clusters in one read.
std::optional<std::vector<uint8_t>> FatView::readChain(uint32_t first, uint64_t limit) {
    std::vector<uint8_t> bytes;
    const size_t clusterBytes = size_t(info_.sectorsPerCluster) * info_.bytesPerSector;
    const uint64_t wanted = (limit + clusterBytes - 1) / clusterBytes;
    uint64_t steps = 0;
    for (uint32_t c = first; !isEndOfChain(c) && steps < wanted;) {
        const uint32_t run = runLength(c, wanted - steps);
        steps += run;
        if (steps > info_.totalClusters) return std::nullopt;  // a loop in the chain
        bytes.resize(bytes.size() + run * clusterBytes);
        // The target is worked out from the new end of the vector, because resize may have moved
        // its bytes.
        if (!readClusters(c, run, bytes.data() + bytes.size() - run * clusterBytes)) return std::nullopt;
        c = nextCluster(c + run - 1);
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> FatView::directoryBytes(uint32_t firstCluster) {
    // A directory holds at most 65536 entries: a longer chain is damaged (a loop, most likely),
    // and is found without reading the whole volume.
    constexpr uint64_t kMaxDirectoryBytes = 65536 * 32;
    if (firstCluster != 0) {
        // One byte over the maximum asks for one more cluster, so a chain that is too long shows
        // in the size.
        auto bytes = readChain(firstCluster, kMaxDirectoryBytes + 1);
        if (bytes && bytes->size() > kMaxDirectoryBytes) return std::nullopt;
        return bytes;
    }
    // Cluster 0 stands for the fixed root area of FAT12 and FAT16, which lies before the data
    // clusters.
    std::vector<uint8_t> bytes(size_t(rootSectors_) * 512);
    if (!source_->read(rootStart_, rootSectors_, bytes.data())) return std::nullopt;
    return bytes;
}

std::optional<DirectoryEntry> FatView::find(const std::string& path) {
    DirectoryEntry current;
    // The search starts at a made-up entry for the root, so an empty path or "\" gives the root
    // itself.
    current.attributes = 0x10;
    current.firstCluster = rootCluster_;
    for (const std::string& part : components(path)) {
        if (!current.isDirectory()) return std::nullopt;
        auto bytes = directoryBytes(current.firstCluster);
        if (!bytes) return std::nullopt;
        bool found = false;
        for (const DirectoryEntry& e : parseEntries(*bytes, nullptr)) {
            // Either name matches, without regard to case, so "PROGRA~1" finds a folder that is
            // listed under its long name.
            if (lowered(e.name) == lowered(part) || lowered(e.shortName) == lowered(part)) {
                current = e;
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    return current;
}

std::optional<std::vector<DirectoryEntry>> FatView::list(const std::string& path) {
    auto folder = find(path);
    if (!folder || !folder->isDirectory()) return std::nullopt;
    // ".." of a folder in the root points to cluster 0 on every FAT type.
    auto bytes = directoryBytes(folder->firstCluster == 0 ? rootCluster_ : folder->firstCluster);
    if (!bytes) return std::nullopt;
    return parseEntries(*bytes, nullptr);
}

std::optional<std::vector<uint8_t>> FatView::readFile(const std::string& path) {
    auto file = find(path);
    if (!file || file->isDirectory()) return std::nullopt;
    // An empty file has no cluster chain to follow.
    if (file->size == 0) return std::vector<uint8_t>();
    auto bytes = readChain(file->firstCluster, file->size);
    // A chain that ends before the recorded size is a failure, not a shorter file. Otherwise the
    // unused rest of the last cluster is cut off below.
    if (!bytes || bytes->size() < file->size) return std::nullopt;
    bytes->resize(size_t(file->size));
    return bytes;
}

std::unique_ptr<FatFile> FatView::openFile(const std::string& path) {
    auto file = find(path);
    if (!file || file->isDirectory()) return nullptr;
    // No file data is read yet; FatFile::read follows the chain as bytes are asked for.
    return std::unique_ptr<FatFile>(new FatFile(*this, file->firstCluster, file->size));
}

}  // namespace plat::volume
