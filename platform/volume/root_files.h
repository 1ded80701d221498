// Files in the root folder of the FAT12, FAT16 or FAT32 volume on a letter, made as the Windows
// file calls on "X:\NAME" make them: created anew, written in whole clusters taken lowest free
// first, read back, deleted with their clusters freed. Every FAT copy and the FAT32 FSInfo free
// count are kept in step, and every call leaves the volume complete on the drive (data first,
// then the FATs, the directory entry and FSInfo). Only 8.3 names (no long-name entries); a full
// FAT32 root grows by a cluster, a full fixed root takes no more files. It stands apart from the
// system's formatter and copier and builds on the read-only view, which reads the files back.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/volume/volume.h"

namespace plat::volume {

// Where a writer reads and writes: 512-byte sectors from the start of the drive.
class SectorStore : public SectorSource {
public:
    // true when all count sectors were written.
    virtual bool write(uint64_t sector, uint32_t count, const uint8_t* buffer) = 0;
};

class RootFolderFiles {
public:
    // nullptr when the store holds no FAT volume (at sector 0 or behind the MBR).
    static std::unique_ptr<RootFolderFiles> open(std::shared_ptr<SectorStore> store);

    // The volume as it stands now (the free count follows every call).
    const VolumeInfo& info() const { return view_->info(); }

    // Creates the file (an existing file of the name loses its clusters first) and writes the
    // bytes: true when all of them are on the volume. false when the name is no 8.3 name or
    // names a folder, the root has no free entry, a transfer failed, or the free clusters do not
    // hold the bytes, in which case the file stays, empty, as after a failed write.
    bool writeFile(const std::string& name, const uint8_t* data, uint64_t bytes);
    // Reads the file from its start into the buffer, at most capacity bytes: the count read
    // (short when a sector cannot be read); nullopt when there is no such file.
    std::optional<uint64_t> readFile(const std::string& name, uint8_t* buffer, uint64_t capacity);
    // false when there is no such file or the volume cannot be written.
    bool deleteFile(const std::string& name);

private:
    RootFolderFiles() = default;
    bool loadRoot();
    // The entry of the name (by its 11-byte form), else -1.
    long findEntry(const uint8_t* name11) const;
    // A free entry for a new file, growing a FAT32 root by a cluster; -1 when there is none.
    long freeEntry();
    uint8_t* entry(long index) { return &root_[size_t(index) * 32]; }
    uint32_t firstCluster(long index);
    bool writeEntry(long index);

    uint32_t fatEntry(uint32_t cluster) const;
    void setFatEntry(uint32_t cluster, uint32_t value);
    uint32_t endOfChain() const;
    // count free clusters, lowest first, chained and ended; empty when fewer are free.
    std::vector<uint32_t> allocate(uint64_t count);
    void freeChain(uint32_t first);
    bool writeData(const std::vector<uint32_t>& clusters, const uint8_t* data, uint64_t bytes);
    // The FAT sectors changed since the last flush to every copy, then FSInfo.
    bool flushFat();
    bool writeFsInfo();

    std::shared_ptr<SectorStore> store_;
    std::unique_ptr<FatView> view_;
    std::vector<uint8_t> root_;
    std::vector<uint64_t> rootSectorNumbers_;  // of each 512 bytes of root_
    uint32_t lowestFree_ = 2;                  // no cluster below it is free
    size_t dirtyFirst_ = SIZE_MAX, dirtyEnd_ = 0;  // byte range of the in-memory FAT
};

// The files of a letter's volume, through the storage backend (READ and WRITE(10) on the letter's
// handle); nullptr when the letter is absent or holds no FAT volume.
std::unique_ptr<RootFolderFiles> openRootFolderFiles(char letter);

}  // namespace plat::volume
