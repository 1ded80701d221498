// Copies a host folder tree into a freshly formatted FAT12, FAT16 or FAT32 volume by raw sector
// reads and writes, below any file system: the FATs and the fixed root stay in memory for the
// whole copy and are written back once at the end; directory clusters and file data are written
// as they are made. Clusters are taken lowest free first and nothing is ever freed, so the files
// of a fresh volume lie in consecutive clusters.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "media/sector_disk.h"
#include "platform/fs/host_listing.h"
#include "platform/sys/page_memory.h"

// Results of the copier's routines (MyCopyFiles adds 0x10, 0x20 or 0x30 for the stage).
inline constexpr int kCopyNoPath = 1;
inline constexpr int kCopyVolumeFull = 5;    // no free cluster, or the fixed root has no free entry
inline constexpr int kCopyIoFailed = 6;      // a sector command failed or a host read stayed short
inline constexpr int kCopyCannotOpen = 7;    // a host file cannot be opened
inline constexpr int kCopyFileTooLarge = 8;  // a host file of 4 GiB or more: FAT cannot hold it

class SourceFile;

class CLowLevelCopy {
public:
    CLowLevelCopy();
    ~CLowLevelCopy();
    CLowLevelCopy(const CLowLevelCopy&) = delete;
    CLowLevelCopy& operator=(const CLowLevelCopy&) = delete;

    // Copies the host folder into the root of the volume whose boot sector is at volumeStart.
    int MyCopyFiles(char drive, uint32_t volumeStart, const char* path, uint8_t vendorFlag, uint8_t area);
    int MyCopyFiles(SectorDisk& disk, uint32_t volumeStart, const char* path);

    // The first sector of the first free cluster of the drive's volume, or 0.
    uint32_t GetFreeClusterSector(char drive);
    uint32_t GetFreeClusterSector(SectorDisk& disk);

    void Reset();
    int MountVolume(SectorDisk& disk, uint32_t volumeStart);
    int LoadDiskHeader();
    int FlushDiskHeader();
    void FreeDiskHeader();

    uint32_t FindFreeCluster();
    uint32_t NextCluster(uint32_t cluster);
    uint32_t ClusterToSector(uint32_t cluster) const;
    uint32_t GetFatEntry(uint32_t cluster) const;
    void SetFatEntry(uint32_t cluster, uint32_t value);
    int ClearUnusedClusters(uint32_t from);

private:
    struct Directory;

    int CopyFolder(const std::string& hostFolder, uint32_t directoryCluster);
    int MakeDirEntry(const plat::fs::FindRecord& record, Directory& parent, uint32_t& directoryCluster);
    int WriteFileEntry(const std::string& hostFile, const plat::fs::FindRecord& record, Directory& directory);
    int WriteFileData(SourceFile& file, uint64_t size, uint32_t firstCluster);

    int OpenDirectory(uint32_t firstCluster, Directory& directory);
    int PlaceEntries(Directory& directory, const plat::fs::FindRecord& record, uint8_t* shortEntry, bool reportLinks);
    int AdvanceSlot(Directory& directory, bool reportLinks);
    int WriteDirectoryCluster(const Directory& directory);
    int WriteNewFolderCluster(uint32_t cluster, uint32_t parentCluster);
    uint8_t* SlotAt(Directory& directory, uint32_t slot);
    // The FATs kept in memory (the first two) and where copy n begins.
    uint32_t FatCopiesKept() const;
    uint8_t* FatCopy(uint32_t copy);

    SectorDisk* disk_ = nullptr;
    uint32_t directoriesCreated_ = 0;
    uint32_t filesWritten_ = 0;
    plat::PageMemory header_;
    uint32_t headerSectors_ = 0;
    uint32_t headerAllocated_ = 0;
    std::unique_ptr<uint8_t[]> io_;
    int fatKind_ = 0;
    uint32_t nextClusterHint_ = 0;
    uint32_t volumeStart_ = 0;
    uint32_t fatSize_ = 0;
    uint32_t reservedSectors_ = 0;
    uint32_t fatCopies_ = 0;
    uint32_t rootSectors_ = 0;
    uint32_t totalSectors_ = 0;
    uint32_t sectorsPerCluster_ = 0;
    uint32_t clusterCount_ = 0;
    uint32_t firstDataSector_ = 0;
    // Every cluster below this one is in use (nothing is freed, so the search can start here).
    uint32_t lowestMaybeFree_ = 2;
};
