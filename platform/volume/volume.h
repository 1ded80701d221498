// A read-only view of the FAT12, FAT16 or FAT32 volume on a drive letter: what the Windows
// volume and file queries answer for "X:\" (free and total clusters and bytes, sectors per
// cluster, label, file-system name, folder listings and file contents). It reads the volume's
// sectors itself, through the storage backend's handle of the letter, and shares no code with
// the system's formatter or copier, so it is a second opinion on what they wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/page_memory.h"

namespace plat::volume {

// Where a view reads its sectors: 512-byte sectors from the start of the drive.
class SectorSource {
public:
    virtual ~SectorSource() = default;
    // true when all count sectors were read.
    virtual bool read(uint64_t sector, uint32_t count, uint8_t* buffer) = 0;
};

struct VolumeInfo {
    std::string fileSystem;  // "FAT" (FAT12 and FAT16) or "FAT32"
    int fatBits = 0;         // 12, 16 or 32, by the published cluster-count rule
    std::string label;       // the root directory's label entry, trailing blanks removed
    uint32_t serial = 0;
    uint32_t bytesPerSector = 0;
    uint32_t sectorsPerCluster = 0;
    uint64_t totalClusters = 0;
    uint64_t freeClusters = 0;  // counted in the FAT
    uint64_t totalBytes() const { return totalClusters * sectorsPerCluster * bytesPerSector; }
    uint64_t freeBytes() const { return freeClusters * sectorsPerCluster * bytesPerSector; }
};

struct DirectoryEntry {
    std::string name;       // the long name (UTF-8) when there is one, else the 8.3 name
    std::string shortName;  // "NAME.EXT"
    uint8_t attributes = 0;
    uint64_t size = 0;
    uint32_t firstCluster = 0;
    bool isDirectory() const { return (attributes & 0x10) != 0; }
};

class FatView;
class RootFolderFiles;
struct KeptFat;

// A file of a view open for reading from its start.
class FatFile {
public:
    uint64_t size() const { return size_; }
    // Reads up to `bytes` from the current position: the count read, 0 at the end or when a
    // sector cannot be read.
    uint32_t read(uint8_t* buffer, uint32_t bytes);

private:
    friend class FatView;
class RootFolderFiles;
    FatFile(FatView& view, uint32_t firstCluster, uint64_t size);

    FatView& view_;
    uint32_t cluster_;
    uint64_t size_;
    uint64_t position_ = 0;
    std::vector<uint8_t> clusterData_;
};

class FatView {
public:
    // The volume at sector 0 of the source, or behind the MBR in partition 1; nullptr when
    // neither holds a FAT volume.
    static std::unique_ptr<FatView> open(std::shared_ptr<SectorSource> source);
    // The same, taking the FAT from `kept` when the volume's boot sector and last sector are the
    // ones read with it, and keeping the FAT it reads there otherwise.
    static std::unique_ptr<FatView> open(std::shared_ptr<SectorSource> source, KeptFat* kept);

    const VolumeInfo& info() const { return info_; }
    // Folders and files by a path relative to the root ("" or "\" the root, "a\b.txt"); names
    // match their long or short name in any letter case.
    std::optional<std::vector<DirectoryEntry>> list(const std::string& path);
    std::optional<DirectoryEntry> find(const std::string& path);
    std::optional<std::vector<uint8_t>> readFile(const std::string& path);
    // nullptr when the path is no file.
    std::unique_ptr<FatFile> openFile(const std::string& path);

private:
    friend class FatFile;
    friend class RootFolderFiles;
    FatView() = default;
    // count consecutive clusters from first.
    bool readClusters(uint32_t first, uint32_t count, uint8_t* buffer);
    bool load(uint64_t volumeStart, KeptFat* kept);
    uint64_t countFreeClusters() const;
    uint32_t nextCluster(uint32_t cluster) const;
    // How many clusters from first (a cluster of a chain) follow each other on the volume and in
    // its chain, at most `most`.
    uint32_t runLength(uint32_t first, uint64_t most) const;
    std::optional<std::vector<uint8_t>> readChain(uint32_t first, uint64_t limit);
    std::optional<std::vector<uint8_t>> directoryBytes(uint32_t firstCluster);
    bool isEndOfChain(uint32_t value) const;

    std::shared_ptr<SectorSource> source_;
    VolumeInfo info_;
    uint64_t volumeStart_ = 0;
    uint64_t fatStart_ = 0;
    uint32_t fatCount_ = 0;
    uint64_t fatSectors_ = 0;    // of one FAT copy
    uint64_t fsInfoSector_ = 0;  // FAT32 only; 0 when the volume names none
    uint64_t rootStart_ = 0;
    uint32_t rootSectors_ = 0;
    uint64_t dataStart_ = 0;
    uint32_t rootCluster_ = 0;
    // Shared with what a KeptFats keeps; only a RootFolderFiles' own view changes it.
    std::shared_ptr<plat::PageMemory> fat_;
};

// The same for a drive letter through the storage backend (READ CAPACITY and READ(10) on the
// letter's handle). nullptr when the letter is absent or holds no FAT volume.
std::unique_ptr<FatView> openLetter(char letter);

// While one lives on a thread, the letter views that thread opens keep each letter's FAT: a later
// view of the letter reads its capacity, first sectors, last sector and root directory from the
// drive as any view does, and the FAT again only when the volume is not the one it was read
// from. A write through a letter, or forget(), drops what is kept of it. One inside another
// shares what the outer one keeps.
class KeptFats {
public:
    KeptFats();
    ~KeptFats();
    KeptFats(const KeptFats&) = delete;
    KeptFats& operator=(const KeptFats&) = delete;
    // Drops what the thread keeps of the letter, when it keeps anything.
    static void forget(char letter);

private:
    bool outermost_;
};

// "X:\..." paths: the Windows queries the system makes.
std::optional<VolumeInfo> volumeInformation(char letter);
std::optional<std::vector<DirectoryEntry>> listFolder(const std::string& drivePath);
std::optional<DirectoryEntry> findEntry(const std::string& drivePath);
std::optional<std::vector<uint8_t>> readFile(const std::string& drivePath);

}  // namespace plat::volume
