#include <cstdio>
#include <cstring>

#include "media/fat_names.h"
#include "device/byte_order.h"
#include "media/low_level_copy.h"
#include "platform/sys/debug.h"

namespace {

constexpr uint32_t kEndOfChain = 0x0FFFFFFF;

std::string nameKey(const uint8_t* shortName) {
    return std::string(reinterpret_cast<const char*>(shortName), 11);
}

// A short name not yet used in the directory: the name itself, or the first "~N" form of it.
bool makeUnique(uint8_t* shortName, const std::set<std::string>& taken) {
    if (!taken.count(nameKey(shortName))) return false;
    uint8_t base[8];
    std::memcpy(base, shortName, 8);
    int baseLength = 8;
    while (baseLength > 0 && base[baseLength - 1] == ' ') --baseLength;
    for (int n = 1;; ++n) {
        char tail[12];
        const int tailLength = std::snprintf(tail, sizeof tail, "~%d", n);
        const int keep = std::min(baseLength, 8 - tailLength);
        std::memset(shortName, ' ', 8);
        std::memcpy(shortName, base, size_t(keep));
        std::memcpy(shortName + keep, tail, size_t(tailLength));
        if (!taken.count(nameKey(shortName))) return true;
    }
}

void putFirstCluster(uint8_t* entry, uint32_t cluster) {
    putLittle16(entry + 20, cluster >> 16);
    putLittle16(entry + 26, cluster & 0xFFFF);
}

}  // namespace

// A directory being filled: the fixed root inside the header image (firstCluster 0), or a
// cluster chain of which the cluster now in `content` is the one with the free slots.
struct CLowLevelCopy::Directory {
    uint32_t firstCluster = 0;
    uint32_t cluster = 0;
    uint32_t slot = 0;   // the first free slot of the current region
    uint32_t slots = 0;  // slots in one region
    std::vector<uint8_t> content;
    std::set<std::string> shortNames;
};

uint8_t* CLowLevelCopy::SlotAt(Directory& directory, uint32_t slot) {
    if (directory.firstCluster == 0)
        return header_.data() + size_t(reservedSectors_ + fatCopies_ * fatSize_) * 512 + size_t(slot) * kDirEntryBytes;
    return directory.content.data() + size_t(slot) * kDirEntryBytes;
}

int CLowLevelCopy::WriteDirectoryCluster(const Directory& directory) {
    if (directory.firstCluster == 0) return 0;
    return disk_->write(ClusterToSector(directory.cluster), sectorsPerCluster_, directory.content.data())
               ? kCopyIoFailed
               : 0;
}

// Reads the directory up to its first free slot, noting the short names in use.
int CLowLevelCopy::OpenDirectory(uint32_t firstCluster, Directory& directory) {
    directory.firstCluster = firstCluster;
    directory.cluster = firstCluster;
    directory.slots = firstCluster == 0 ? rootSectors_ * 16 : sectorsPerCluster_ * 16;
    if (firstCluster != 0) directory.content.assign(size_t(sectorsPerCluster_) * 512, 0);
    for (uint32_t steps = 0;; ++steps) {
        // A chain longer than the volume has clusters loops: the volume is damaged.
        if (steps > clusterCount_) return kCopyIoFailed;
        if (firstCluster != 0 &&
            disk_->read(ClusterToSector(directory.cluster), sectorsPerCluster_, directory.content.data()) != 0)
            return kCopyIoFailed;
        for (directory.slot = 0; directory.slot < directory.slots; ++directory.slot) {
            const uint8_t* entry = SlotAt(directory, directory.slot);
            if (entry[0] == 0) return 0;
            if (entry[0] != 0xE5 && entry[11] != 0x0F) directory.shortNames.insert(nameKey(entry));
        }
        const uint32_t next = firstCluster == 0 ? 0 : NextCluster(directory.cluster);
        if (next < 2 || next > clusterCount_ + 1) return 0;
        directory.cluster = next;
    }
}

// Moves to the next region of a full one: the next cluster of the chain, or a new zeroed cluster
// linked to its end. The fixed root cannot grow.
int CLowLevelCopy::AdvanceSlot(Directory& directory, bool reportLinks) {
    if (directory.firstCluster == 0) return kCopyVolumeFull;
    if (int r = WriteDirectoryCluster(directory)) return r;
    const uint32_t next = NextCluster(directory.cluster);
    if (next >= 2 && next <= clusterCount_ + 1) {
        directory.cluster = next;
        directory.slot = 0;
        return disk_->read(ClusterToSector(next), sectorsPerCluster_, directory.content.data()) ? kCopyIoFailed : 0;
    }
    const uint32_t added = FindFreeCluster();
    if (added == 0) return kCopyVolumeFull;
    SetFatEntry(directory.cluster, added);
    SetFatEntry(added, kEndOfChain);
    if (reportLinks) plat::debugOut("LLMD: link %u to next free cluster: %u\r\n", directory.cluster, added);
    directory.cluster = added;
    directory.slot = 0;
    std::fill(directory.content.begin(), directory.content.end(), 0);
    return 0;
}

// Puts the long-name entries (when the name needs them) and the short entry into the next free
// slots and writes the region back.
int CLowLevelCopy::PlaceEntries(Directory& directory, const plat::fs::FindRecord& record, uint8_t* shortEntry,
                                bool reportLinks) {
    TEntryNames names = MakeShortName(record);
    if (makeUnique(names.Short, directory.shortNames) && names.Long.empty()) names.Long = Utf16FromHost(record.name);
    std::memcpy(shortEntry, names.Short, 11);
    std::vector<uint8_t> entries;
    if (!names.Long.empty()) entries = MakeLongNameEntry(names.Long, LongNameChecksum(names.Short));
    entries.insert(entries.end(), shortEntry, shortEntry + kDirEntryBytes);

    for (size_t at = 0; at < entries.size(); at += kDirEntryBytes) {
        if (directory.slot >= directory.slots) {
            if (int r = AdvanceSlot(directory, reportLinks)) return r;
        }
        std::memcpy(SlotAt(directory, directory.slot), entries.data() + at, kDirEntryBytes);
        ++directory.slot;
    }
    directory.shortNames.insert(nameKey(names.Short));
    return WriteDirectoryCluster(directory);
}

int CLowLevelCopy::WriteNewFolderCluster(uint32_t cluster, uint32_t parentCluster) {
    const size_t bytes = size_t(sectorsPerCluster_) * 512;
    uint8_t* data = io_.get();
    std::memset(data, 0, bytes);
    const char* names[2] = {".          ", "..         "};
    const uint32_t clusters[2] = {cluster, parentCluster};
    for (int i = 0; i < 2; ++i) {
        uint8_t* entry = data + i * kDirEntryBytes;
        std::memcpy(entry, names[i], 11);
        entry[11] = plat::fs::kAttrDirectory;
        putLittle16(entry + 22, 0x5897);
        putLittle16(entry + 24, 0x1C3A);
        putFirstCluster(entry, clusters[i]);
    }
    return disk_->write(ClusterToSector(cluster), sectorsPerCluster_, data) ? kCopyIoFailed : 0;
}

int CLowLevelCopy::MakeDirEntry(const plat::fs::FindRecord& record, Directory& parent, uint32_t& directoryCluster) {
    // The folder's cluster is taken before its entry is placed, so that a parent that grows
    // while the entry goes in cannot take the same cluster.
    const uint32_t cluster = FindFreeCluster();
    if (cluster == 0) return kCopyVolumeFull;
    SetFatEntry(cluster, kEndOfChain);

    uint8_t entry[kDirEntryBytes] = {};
    SetEntryAttributesAndTimes(entry, record);
    putFirstCluster(entry, cluster);
    if (int r = PlaceEntries(parent, record, entry, true)) return r;

    const bool parentIsRoot = parent.firstCluster == 0 || (fatKind_ == 32 && parent.firstCluster == 2);
    if (int r = WriteNewFolderCluster(cluster, parentIsRoot ? 0 : parent.firstCluster)) return r;
    directoryCluster = cluster;
    nextClusterHint_ = FindFreeCluster();
    ++directoriesCreated_;
    return 0;
}

int CLowLevelCopy::CopyFolder(const std::string& hostFolder, uint32_t directoryCluster) {
    const auto listing = plat::fs::listFolder(hostFolder);
    if (!listing) return 1;
    Directory directory;
    if (int r = OpenDirectory(directoryCluster, directory)) return r;
    for (const plat::fs::FindRecord& record : *listing) {
        if (!FitsFatName(record.name)) {
            plat::debugOut("CLowLevelCopy::CopyFolder, a name the volume cannot hold: %s/%s", hostFolder.c_str(),
                           record.name.c_str());
            return 1;
        }
        const std::string child = hostFolder + "/" + record.name;
        if (!record.isDirectory()) {
            if (int r = WriteFileEntry(child, record, directory)) return r;
            continue;
        }
        uint32_t sub = directoryCluster;
        if (int r = MakeDirEntry(record, directory, sub)) return r;
        if (int r = CopyFolder(child, sub)) return r;
    }
    return 0;
}
