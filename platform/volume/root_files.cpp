/*
 * Edits files in a FAT root folder through two copies in memory: the directory bytes in root_ and
 * the FAT held by view_. open() must fill both before anything else works. A write turns the name
 * into its 11-byte form, finds or makes an entry, swaps the old cluster chain for a new one, and
 * sends data, FAT and entry to the drive in that order. FAT changes go through setFatEntry(),
 * which widens a dirty byte range that flushFat() later writes to each copy. allocate() and
 * freeChain() move the free count and lowestFree_ together with the chains.
 */
#include "platform/volume/root_files.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/clock.h"
#include "platform/volume/fat_entries.h"

namespace plat::volume {

namespace {

constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kLongName = 0x0F;
constexpr uint8_t kLabel = 0x08;
constexpr uint8_t kFolder = 0x10;
constexpr uint8_t kArchive = 0x20;

// Stores the low 16 bits, low byte first, whatever the host's byte order. Higher bits are dropped,
// which callers rely on when they pass a whole cluster number.
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Lower case fails here, so namePart() converts each letter first. The dot is not in the set
// either, so "A.B.C" fails on its extension "B.C".
bool shortNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// One part of an 8.3 name in upper case; *lower is set when the part was all lower case (kept
// by Windows in the entry's case bits). false for a part that would need a long name.
bool namePart(const std::string& part, size_t most, std::string& upper, bool* lower) {
    if (part.empty() || part.size() > most) return false;
    bool anyLower = false, anyUpper = false;
    upper.clear();
    for (char c : part) {
        anyLower |= c >= 'a' && c <= 'z';
        anyUpper |= c >= 'A' && c <= 'Z';
        const char u = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (!shortNameCharacter(u)) return false;
        upper += u;
    }
    *lower = anyLower;
    // One case bit covers a whole part, so "readme" and "README" can be kept but "Readme" cannot.
    // Digits and signs count as neither case.
    return !(anyLower && anyUpper);
}

// "NAME.EXT" (a leading "\" allowed) as the 11 bytes of an entry and its case bits.
bool shortName(std::string name, uint8_t* name11, uint8_t* caseBits) {
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    const size_t dot = name.find('.');
    std::string base, ext;
    bool baseLower = false, extLower = false;
    if (!namePart(name.substr(0, dot), 8, base, &baseLower)) return false;
    if (dot != std::string::npos && !namePart(name.substr(dot + 1), 3, ext, &extLower)) return false;
    // Both parts are padded with blanks: "readme.TXT" becomes "README  TXT" with case bits 0x08. A
    // name without a dot leaves the extension blank, while one ending in a dot fails on its empty
    // extension.
    std::memset(name11, ' ', 11);
    std::memcpy(name11, base.data(), base.size());
    std::memcpy(name11 + 8, ext.data(), ext.size());
    *caseBits = uint8_t((baseLower ? 0x08 : 0) | (extLower ? 0x10 : 0));
    return true;
}

// The FAT date and time of now, local calendar.
void stamp(uint8_t* e) {
    const LocalTime t = clock().localTime();
    const uint32_t date = uint32_t(std::max(t.year - 1980, 0)) << 9 | uint32_t(t.month) << 5 | uint32_t(t.day);
    // Seconds are kept in steps of two to fit five bits: 13:30:59 gives 13 << 11 | 30 << 5 | 29 =
    // 0x6BDD.
    const uint32_t time = uint32_t(t.hour) << 11 | uint32_t(t.minute) << 5 | uint32_t(t.second / 2);
    e[13] = 0;
    put16(e + 14, time);
    put16(e + 16, date);
    put16(e + 18, date);
    put16(e + 22, time);
    put16(e + 24, date);
}

}  // namespace

std::unique_ptr<RootFolderFiles> RootFolderFiles::open(std::shared_ptr<SectorStore> store) {
    std::unique_ptr<RootFolderFiles> files(new RootFolderFiles);
    files->store_ = store;
    // The view reads through the same store that the writes go to, so it sees what was written.
    files->view_ = FatView::open(std::move(store));
    if (!files->view_ || !files->loadRoot()) return nullptr;
    return files;
}

bool RootFolderFiles::loadRoot() {
    const FatView& v = *view_;
    if (v.rootCluster_ == 0) {
        for (uint32_t s = 0; s < v.rootSectors_; ++s) rootSectorNumbers_.push_back(v.rootStart_ + s);
    } else {
        // Store sectors are 512 bytes whatever the volume's own sector size: 4 sectors of 2048
        // bytes make 16 here. Cluster numbers start at 2, hence the c - 2 below.
        const uint32_t clusterSectors = v.info_.sectorsPerCluster * (v.info_.bytesPerSector / 512);
        uint64_t steps = 0;
        for (uint32_t c = v.rootCluster_; !v.isEndOfChain(c); c = v.nextCluster(c)) {
            if (++steps > v.info_.totalClusters) return false;  // a loop in the chain
            for (uint32_t s = 0; s < clusterSectors; ++s)
                rootSectorNumbers_.push_back(v.dataStart_ + uint64_t(c - 2) * clusterSectors + s);
        }
    }
    root_.assign(rootSectorNumbers_.size() * 512, 0);
    for (size_t i = 0; i < rootSectorNumbers_.size(); ++i)
        if (!store_->read(rootSectorNumbers_[i], 1, &root_[i * 512])) return false;
    return true;
}

// Searches the copy in memory and returns an index in units of 32 bytes. A first byte of 0 ends
// the directory, so nothing behind it is looked at; deleted, long-name and label entries hold no
// file name to compare.
long RootFolderFiles::findEntry(const uint8_t* name11) const {
    for (size_t at = 0; at + 32 <= root_.size(); at += 32) {
        const uint8_t* e = &root_[at];
        if (e[0] == 0) break;
        if (e[0] == kDeleted || e[11] == kLongName || (e[11] & kLabel)) continue;
        if (std::memcmp(e, name11, 11) == 0) return long(at / 32);
    }
    return -1;
}

long RootFolderFiles::freeEntry() {
    for (size_t at = 0; at + 32 <= root_.size(); at += 32)
        if (root_[at] == 0 || root_[at] == kDeleted) return long(at / 32);
    if (view_->rootCluster_ == 0) return -1;
    // A FAT32 root takes one more cluster, cleared, at the end of its chain.
    const std::vector<uint32_t> more = allocate(1);
    // The new cluster is already marked as the end of a chain in the FAT in memory, but nothing
    // leads to it yet. It is cleared on the drive before it is linked, so the root never runs into
    // old data.
    if (more.empty()) return -1;
    const FatView& v = *view_;
    const uint32_t clusterSectors = v.info_.sectorsPerCluster * (v.info_.bytesPerSector / 512);
    const std::vector<uint8_t> zeros(size_t(clusterSectors) * 512, 0);
    const uint64_t first = v.dataStart_ + uint64_t(more[0] - 2) * clusterSectors;
    if (!store_->write(first, clusterSectors, zeros.data())) {
        freeChain(more[0]);
        return -1;
    }
    uint32_t last = v.rootCluster_;
    while (!v.isEndOfChain(v.nextCluster(last))) last = v.nextCluster(last);
    setFatEntry(last, more[0]);
    if (!flushFat()) return -1;
    // Taken before root_ grows, this is the first entry of the new cluster. The resize may move
    // the buffer, so pointers from entry() do not survive a call of freeEntry().
    const long index = long(root_.size() / 32);
    for (uint32_t s = 0; s < clusterSectors; ++s) rootSectorNumbers_.push_back(first + s);
    root_.resize(root_.size() + zeros.size(), 0);
    return index;
}

bool RootFolderFiles::writeEntry(long index) {
    // The drive takes whole sectors, so the 15 neighbouring entries are written too: index 20 is
    // byte 640, in sector 1 of the root.
    const size_t sector = size_t(index) * 32 / 512;
    return store_->write(rootSectorNumbers_[sector], 1, &root_[sector * 512]);
}

uint32_t RootFolderFiles::firstCluster(long index) {
    const uint8_t* e = entry(index);
    // The upper half of the cluster number counts on FAT32 alone; on FAT12 and FAT16 the bytes at
    // 20 are ignored.
    return u16At(e + 26) | (view_->info_.fatBits == 32 ? u16At(e + 20) << 16 : 0);
}

uint32_t RootFolderFiles::fatEntry(uint32_t cluster) const { return view_->nextCluster(cluster); }

uint32_t RootFolderFiles::endOfChain() const {
    const int bits = view_->info_.fatBits;
    return bits == 12 ? 0xFFF : bits == 16 ? 0xFFFF : 0x0FFFFFFF;
}

void RootFolderFiles::setFatEntry(uint32_t cluster, uint32_t value) {
    uint8_t* fat = view_->fat_->data();
    const int bits = view_->info_.fatBits;
    size_t at;
    if (bits == 12) {
        // FAT12 packs two entries into three bytes, so each 16-bit pair also holds 4 bits of a
        // neighbour, which must be kept. Cluster 4 is at byte 6 in the low 12 bits, cluster 5 at
        // byte 7 in the high 12 bits.
        at = cluster + cluster / 2;
        const uint32_t pair = u16At(&fat[at]);
        put16(&fat[at], cluster & 1 ? (pair & 0x000F) | value << 4 : (pair & 0xF000) | (value & 0xFFF));
    } else if (bits == 16) {
        at = size_t(cluster) * 2;
        put16(&fat[at], value);
    } else {
        at = size_t(cluster) * 4;
        // The top 4 bits of a FAT32 entry are not part of the cluster number and stay as they
        // were.
        put32(&fat[at], (u32At(&fat[at]) & 0xF0000000) | (value & 0x0FFFFFFF));
    }
    dirtyFirst_ = std::min(dirtyFirst_, at);
    dirtyEnd_ = std::max(dirtyEnd_, at + (bits == 32 ? 4 : 2));
}

std::vector<uint32_t> RootFolderFiles::allocate(uint64_t count) {
    VolumeInfo& info = view_->info_;
    if (count > info.freeClusters) return {};
    std::vector<uint32_t> clusters;
    clusters.reserve(size_t(count));
    const uint64_t end = info.totalClusters + 2;
    // Starting at lowestFree_ misses nothing, since no cluster below it is free. Nothing is
    // changed until enough clusters are found, so an empty result for want of space leaves the FAT
    // untouched; a count of 0 also gives an empty list.
    for (uint64_t c = lowestFree_; c < end && clusters.size() < count; ++c)
        if (fatEntry(uint32_t(c)) == 0) clusters.push_back(uint32_t(c));
    if (clusters.size() < count) return {};
    // Each cluster points to the next in the list and the last one gets the end mark: 5, 6, 9
    // become 5 -> 6, 6 -> 9, 9 -> end.
    for (size_t i = 0; i < clusters.size(); ++i)
        setFatEntry(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : endOfChain());
    info.freeClusters -= count;
    if (!clusters.empty()) lowestFree_ = clusters.back() + 1;
    return clusters;
}

// Changes the FAT in memory; the caller must call flushFat() for the drive to follow. The step
// limit ends the walk on a damaged chain.
void RootFolderFiles::freeChain(uint32_t first) {
    uint64_t steps = 0;
    for (uint32_t c = first; !view_->isEndOfChain(c) && steps <= view_->info_.totalClusters; ++steps) {
        // The link must be read before the entry is cleared, or the rest of the chain would be
        // lost.
        const uint32_t next = fatEntry(c);
        setFatEntry(c, 0);
        ++view_->info_.freeClusters;
        lowestFree_ = std::min(lowestFree_, c);
        c = next;
    }
}

// Expects as many clusters as the bytes need, rounded up. With 4096-byte clusters, 10000 bytes
// fill two whole clusters and leave 1808 bytes for the third; clusters 5, 6, 9 then take one write
// for 5 and 6 and one for 9.
bool RootFolderFiles::writeData(const std::vector<uint32_t>& clusters, const uint8_t* data, uint64_t bytes) {
    const FatView& v = *view_;
    const uint32_t clusterSectors = v.info_.sectorsPerCluster * (v.info_.bytesPerSector / 512);
    const uint64_t clusterBytes = uint64_t(clusterSectors) * 512;
    const uint64_t wholeClusters = bytes / clusterBytes;
    for (size_t i = 0; i < wholeClusters;) {
        // A run of consecutive clusters in one write.
        size_t run = 1;
        while (i + run < wholeClusters && clusters[i + run] == clusters[i] + run) ++run;
        const uint64_t first = v.dataStart_ + uint64_t(clusters[i] - 2) * clusterSectors;
        if (!store_->write(first, uint32_t(run * clusterSectors), data + i * clusterBytes)) return false;
        i += run;
    }
    if (wholeClusters == clusters.size()) return true;
    // The last cluster: the rest of the data, then zeros.
    std::vector<uint8_t> last(size_t(clusterBytes), 0);
    std::memcpy(last.data(), data + wholeClusters * clusterBytes, size_t(bytes - wholeClusters * clusterBytes));
    return store_->write(v.dataStart_ + uint64_t(clusters.back() - 2) * clusterSectors, clusterSectors, last.data());
}

bool RootFolderFiles::flushFat() {
    if (dirtyFirst_ >= dirtyEnd_) return writeFsInfo();
    const FatView& v = *view_;
    // The range is widened to whole sectors: the FAT12 entry of cluster 341 covers bytes 511 and
    // 512, so first is 0, end is 2 and both sectors are written.
    const uint64_t first = dirtyFirst_ / 512, end = (dirtyEnd_ + 511) / 512;
    dirtyFirst_ = SIZE_MAX;
    dirtyEnd_ = 0;
    for (uint32_t copy = 0; copy < v.fatCount_; ++copy)
        if (!store_->write(v.fatStart_ + copy * v.fatSectors_ + first, uint32_t(end - first), v.fat_->data() + first * 512))
            return false;
    return writeFsInfo();
}

bool RootFolderFiles::writeFsInfo() {
    const FatView& v = *view_;
    if (v.fsInfoSector_ == 0) return true;
    uint8_t sector[512];
    // The sector is read first so that everything but the two fields set below is written back
    // unchanged.
    if (!store_->read(v.fsInfoSector_, 1, sector)) return false;
    if (u32At(sector) != 0x41615252 || u32At(sector + 484) != 0x61417272) return true;  // no FSInfo to keep
    put32(sector + 488, uint32_t(v.info_.freeClusters));
    // The hint where to look for a free cluster; 0xFFFFFFFF means unknown, used when lowestFree_
    // has passed the last cluster.
    put32(sector + 492, lowestFree_ < v.info_.totalClusters + 2 ? lowestFree_ : 0xFFFFFFFF);
    return store_->write(v.fsInfoSector_, 1, sector);
}

bool RootFolderFiles::writeFile(const std::string& name, const uint8_t* data, uint64_t bytes) {
    uint8_t name11[11], caseBits = 0;
    // The entry's size field has 32 bits, so larger files are refused before anything changes.
    if (!shortName(name, name11, &caseBits) || bytes > UINT32_MAX) return false;
    long index = findEntry(name11);
    if (index >= 0 && (entry(index)[11] & kFolder)) return false;
    if (index < 0) index = freeEntry();
    if (index < 0) return false;
    // Taken after freeEntry(), which may have moved root_.
    uint8_t* e = entry(index);
    // A deleted entry still carries its old first cluster, which may belong to another file by
    // now, so a chain is freed just for a live entry.
    const bool existed = e[0] != 0 && e[0] != kDeleted;
    // Freeing before allocating lets the new contents use the old file's space, even on a full
    // volume.
    if (existed) freeChain(firstCluster(index));
    // First cluster and size become 0 and stay so for an empty file or a failed write.
    std::memset(e, 0, 32);
    std::memcpy(e, name11, 11);
    e[11] = kArchive;
    e[12] = caseBits;
    stamp(e);

    const uint64_t clusterBytes = uint64_t(view_->info_.sectorsPerCluster) * view_->info_.bytesPerSector;
    const std::vector<uint32_t> clusters = allocate((bytes + clusterBytes - 1) / clusterBytes);
    const bool written = bytes == 0 || (!clusters.empty() && writeData(clusters, data, bytes));
    if (!written && !clusters.empty()) freeChain(clusters[0]);  // nothing of a failed write stays
    if (written && !clusters.empty()) {
        put16(e + 26, clusters[0]);
        put16(e + 20, view_->info_.fatBits == 32 ? clusters[0] >> 16 : 0);
        put32(e + 28, uint32_t(bytes));
    }
    // The FAT goes out before the entry, so the new entry on the drive points to clusters already
    // chained there. If the FAT write fails, the entry is not written.
    const bool saved = flushFat() && writeEntry(index);
    return written && saved;
}

std::optional<uint64_t> RootFolderFiles::readFile(const std::string& name, uint8_t* buffer, uint64_t capacity) {
    uint8_t name11[11], caseBits = 0;
    // Only checks the form of the name, so that reading accepts the same names as writing.
    if (!shortName(name, name11, &caseBits)) return std::nullopt;
    // Through the view, which finds the entry on the drive again.
    const std::unique_ptr<FatFile> file = view_->openFile(name);
    if (!file) return std::nullopt;
    uint64_t done = 0;
    while (done < capacity) {
        // read() takes a 32-bit count, so large buffers are filled in pieces of at most 1 GiB.
        const uint32_t got = file->read(buffer + done, uint32_t(std::min<uint64_t>(capacity - done, 1u << 30)));
        if (got == 0) break;
        done += got;
    }
    return done;
}

bool RootFolderFiles::deleteFile(const std::string& name) {
    uint8_t name11[11], caseBits = 0;
    if (!shortName(name, name11, &caseBits)) return false;
    const long index = findEntry(name11);
    if (index < 0 || (entry(index)[11] & kFolder)) return false;
    freeChain(firstCluster(index));
    // Marking the first byte is enough to free the entry; freeEntry() can hand it out again.
    entry(index)[0] = kDeleted;
    bool ok = flushFat() && writeEntry(index);
    // Long-name entries in front of it go with it.
    for (long i = index - 1; i >= 0 && entry(i)[11] == kLongName && entry(i)[0] != kDeleted; --i) {
        entry(i)[0] = kDeleted;
        // writeEntry() stands before ok so that it runs even after an earlier failure.
        ok = writeEntry(i) && ok;
    }
    return ok;
}

}  // namespace plat::volume
