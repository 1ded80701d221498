// The QC checks of a LUN's FAT volume: free space and capacity limits, the partition table and
// the boot sector. A finished drive can hold anything, so every field read from it is checked
// before it is used as a count, a divisor or a sector number.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "records/globals.h"
#include "device/byte_order.h"
#include "device/protocol.h"
#include "device/sector_io.h"
#include "device/standard_commands.h"
#include "engine/qc/volume_queries.h"
#include "engine/sequencer/cluster_size.h"
#include "engine/sequencer/on_start_a.h"
#include "media/fat_layout.h"
#include "media/image_compare.h"
#include "platform/sys/debug.h"
#include "platform/volume/volume.h"

namespace {

constexpr uint32_t kPartitionTable = 446;
constexpr uint32_t kFirstEntryStart = 454;
// Six blocks cover everything CheckBootSector reads at the volume's start; its buffers of 3072
// bytes per 512-byte unit of the block hold exactly that many.
constexpr uint32_t kBootSectors = 6;
constexpr uint32_t kRootSectors = 2;
constexpr int kRootEntriesLooked = 32;
constexpr size_t kLabelLength = 11;

bool hasBootSignature(const uint8_t* sector) { return sector[510] == 0x55 && sector[511] == 0xAA; }

bool isFat32Name(const std::string& name) { return strcasecmp(name.c_str(), "FAT32") == 0; }

// One partition entry with its CHS fields unpacked.
struct PartitionEntry {
    uint32_t startHead, startSector, startCylinder;
    uint32_t endHead, endSector, endCylinder;
    uint32_t startLba, sectorCount;
};

// The sector byte carries the cylinder's two highest bits in its own bits 6 and 7. Bytes C1 FF
// unpack to sector 1 and cylinder 0x300 | 0xFF = 1023, the largest a CHS field can hold.
PartitionEntry unpack(const uint8_t* e) {
    return {e[1], e[2] & 0x3Fu, ((e[2] & 0xC0u) << 2) | e[3], e[5], e[6] & 0x3Fu, ((e[6] & 0xC0u) << 2) | e[7],
            little32(e + 8), little32(e + 12)};
}

// Compares cylinder, then head, then sector, so a lower unit counts only when the higher ones are
// equal. Equal addresses are not "before": a partition of one sector passes.
bool endsBeforeStart(const PartitionEntry& p) {
    if (p.endCylinder != p.startCylinder) return p.endCylinder < p.startCylinder;
    if (p.endHead != p.startHead) return p.endHead < p.startHead;
    return p.endSector < p.startSector;
}

// The result stays within 1 to 128, the powers of two a cluster size byte can hold: 5 gives 8, 0
// gives 1, and anything above 128 gives 128.
uint32_t powerOfTwoAtLeast(uint64_t n) {
    uint32_t c = 1;
    while (c < n && c < 128) c <<= 1;
    return c;
}

// Each limit is exclusive, so a total equal to a limit moves on to the next size: 0x80000 sectors
// fail the first three comparisons, double c to 8 and stop at 0x1000000. Format type 1 bypasses
// the table and knows only 32 and 64.
uint32_t fat32ClusterRule(uint32_t total) {
    if (ParameterData.FormatType == 1) return total >= 0x4000000 ? 64 : 32;
    constexpr uint32_t limits[] = {0x20000, 0x40000, 0x80000, 0x1000000, 0x2000000, 0x4000000};
    uint32_t c = 1;
    for (uint32_t limit : limits) {
        if (total < limit) return c;
        c <<= 1;
    }
    return 64;
}

// The cluster size the formatter's rules give the volume of this boot sector; 0 for a boot
// sector of no FAT type.
uint32_t expectedClusterSize(const uint8_t* boot) {
    // The 16-bit total at offset 19 is zero when the volume needs the 32-bit one at offset 32.
    const uint32_t total = little16(boot + 19) != 0 ? little16(boot + 19) : little32(boot + 32);
    // Rounded-up division by the number of clusters the FAT type may have. For FAT12, 20000
    // sectors need 5 sectors per cluster, which becomes 8. The 64-bit sum keeps a total near the
    // 32-bit limit from wrapping to a tiny cluster.
    if (std::memcmp(boot + 57, "12", 2) == 0) return powerOfTwoAtLeast((uint64_t{total} + 4084) / 4085);
    if (std::memcmp(boot + 57, "16", 2) == 0) return powerOfTwoAtLeast((uint64_t{total} + 0xFFF4) / 0xFFF5);
    if (std::memcmp(boot + 85, "32", 2) == 0) return fat32ClusterRule(total);
    return 0;
}

std::string trimTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The label found in the root directory (lock-partition drives) or by the volume query must be
// the whole expected label, as far as a FAT label holds it.
int checkVolumeLabel(COnStart_A& s, uint8_t letter, const uint8_t* root, uint8_t lockPartition) {
    std::string found;
    if (int r = ReadVolumeLabel(letter, root, lockPartition, found)) return s.FailWith(3122, r);
    // Cut to 11 characters first, then trim: the cut itself can expose a blank at the end.
    // "BACKUPDRIVE2024" is compared as "BACKUPDRIVE". Case counts in the comparison.
    const std::string expected = trimTrailingBlanks(s.LunVolumeLabel.substr(0, kLabelLength));
    plat::debugOut("CHECK FS=%s,%s", expected.c_str(), found.c_str());
    return trimTrailingBlanks(found) == expected ? 0 : s.FailWith(3123, 11);
}

// FAT32 where the formatter makes FAT32, and nowhere else.
int checkFileSystemType(COnStart_A& s, uint8_t letter, const std::string& fileSystem) {
    const uint32_t spb = s.SectorsPerBlock != 0 ? s.SectorsPerBlock : 1;
    uint32_t blocks = 0;
    uint16_t blockSize = 0;
    // The limits below count blocks, not 512-byte sectors, so the block length must agree with spb
    // before they mean anything.
    if (NT_GetCapacity(letter, &blocks, &blockSize) != 0 || blocks == 0 || blockSize != spb * 512)
        return s.FailWith(3175, 11);
    const bool fat32 = isFat32Name(fileSystem);
    bool right;
    // With setting 2, a volume of up to 0xFFFF blocks may have any file system; above that it must
    // be FAT32.
    if (s.LunFileSystem == 2)
        right = blocks <= 0xFFFF || fat32;
    else if (blocks < 0x400000 / spb)
        right = !fat32 || s.Slot->FlashCapacity < 32680 / spb;
    else
        right = fat32;
    return right ? 0 : s.FailWith(3124, 11);
}

}  // namespace

// Supplies this sequencer's own free space and boot sector checks to the shared CheckVolumes,
// which fixes their order. The callbacks capture this object and are called before the call
// returns.
int COnStart_A::CheckVolumes(uint8_t letter) {
    return CSequencerSlot::CheckVolumes(
        letter, {[this](uint8_t l) { return CheckFreeSpace(l, TargetMode); },
                 [this](uint8_t l, uint32_t start) {
                     return CheckBootSector(l, start, TargetMode, ParameterData.LockPartition);
                 }});
}

// The first failing step ends the sequence, and its own result is reduced to 1, 2 or 3. The
// partition table must come before the boot sector, since it turns start from 0 into the sector
// where the volume begins.
int CSequencerSlot::CheckVolumes(uint8_t letter, const TVolumeChecks& checks) {
    if (checks.FreeSpace(letter) != 0) return 1;
    uint32_t start = 0;
    if (ReadPartitionTable(letter, start) != 0) return 2;
    if (checks.BootSector(letter, start) != 0) return 3;
    return 0;
}

// The id is written only on failure, so the caller has to preset it; code must not be null.
int CheckVolumeFreeSpace(uint8_t letter, bool mustBeEmpty, uint32_t minMB, uint32_t maxMB, uint16_t* code) {
    auto fail = [code](uint16_t id, int result) {
        *code = id;
        return result;
    };
    uint8_t sense[kSenseDataLength];
    NT_RequestSense(letter, sense);
    const auto info = plat::volume::volumeInformation(static_cast<char>(letter));
    if (!info) return fail(3122, 2);
    const uint64_t clusterBytes = uint64_t{info->sectorsPerCluster} * info->bytesPerSector;
    if (clusterBytes == 0) return fail(3118, 3);
    const uint64_t total = info->totalBytes();
    uint64_t available = info->freeBytes();
    uint64_t free = available;
    // The root directory of an empty FAT32 volume occupies one cluster. With 1000 clusters in
    // total and 999 free, adding one makes the volume count as empty.
    if (isFat32Name(info->fileSystem)) {
        available += clusterBytes;
        free += clusterBytes;
    }
    if (mustBeEmpty && (available != total || free != total)) {
        plat::debugOut("** ERR: QX9 check free size, i64TotalBytes=%d, i64AvailableFreeBytes=%d, i64TotalFreeBytes=%d",
                       static_cast<int>(total), static_cast<int>(available), static_cast<int>(free));
        return fail(3119, 4);
    }
    // Whole MiB, rounded down, and both limits are inclusive: a volume of 1999.9 MiB counts as
    // 1999 and fails a minimum of 2000.
    const uint64_t totalMB = total / 512 / 2048;
    if (minMB != 0 && totalMB < minMB) return fail(3085, 5);
    if (maxMB != 0 && totalMB > maxMB) return fail(3086, 6);
    return 0;
}

// Only a LUN without a folder to copy has to be empty. SetError is also called after a pass, with
// 0.
int COnStart_A::CheckFreeSpace(uint8_t letter, uint8_t) {
    uint16_t code = 0;
    const int result = CheckVolumeFreeSpace(letter, LunFolder.empty(), LunMinCapacity, LunMaxCapacity, &code);
    SetError(code);
    return result;
}

// The root buffer is used only when lockPartition is 1. On failure label keeps its old value.
int ReadVolumeLabel(uint8_t letter, const uint8_t* root, uint8_t lockPartition, std::string& label) {
    if (lockPartition == 1) {
        char text[kLabelLength + 1] = {};
        if (GetRootDirVolumeLabel(root, text) != 0) return 10;
        label = text;
        return 0;
    }
    const auto info = plat::volume::volumeInformation(static_cast<char>(letter));
    if (!info) return 11;
    label = info->label;
    return 0;
}

// start is both input and output: the sector to read the table from, then the volume's first
// sector. The caller's 0 plus a first entry that starts at LBA 63 gives 63.
int CSequencerSlot::ReadPartitionTable(uint8_t letter, uint32_t& start) {
    uint8_t sector[4096] = {};
    if (NT_ReadWrite(letter, start, 1, sector, 1, 0, 0) != 0) return FailWith(3125, 1);
    // CheckMbr has already set the error id, so only the result is returned here.
    if (!CheckMbr(letter, sector)) return 2;
    start += little32(sector + kFirstEntryStart);
    // A drive that cannot report its sense after the read fails the partition table's read:
    // "Request sense" has no report code that would name the step.
    uint8_t sense[kSenseDataLength];
    if (NT_RequestSense(letter, sense) != 0) return FailWith(3125, 3);
    return 0;
}

// Checks run from the cheapest condition to the pairwise one, and each failure has its own id. The
// division and the overlap test rely on the earlier rejection of entries that end before they
// start or have end sector 0.
bool CSequencerSlot::CheckMbr(uint8_t, const uint8_t* sector) {
    auto fail = [this](uint16_t code) {
        SetError(code);
        return false;
    };
    if (!hasBootSignature(sector)) return fail(3110);
    // A FAT type string at either offset means that the sector is itself a FAT boot sector, so the
    // volume starts here without a partition table.
    if (std::memcmp(sector + 54, "FAT", 3) == 0 || std::memcmp(sector + 82, "FAT", 3) == 0) return fail(3111);
    PartitionEntry entries[4];
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* e = sector + kPartitionTable + 16 * i;
        // Type 0 marks an unused entry. Used ones are packed to the front, so the loops below see
        // only entries [0, count).
        if (e[4] != 0) entries[count++] = unpack(e);
    }
    if (count == 0) return fail(3112);
    for (int i = 0; i < count; ++i) {
        const PartitionEntry& p = entries[i];
        // Sectors count from 1: an end sector of 0 is no CHS address, and would leave no track
        // size to divide by.
        if (endsBeforeStart(p) || p.endSector == 0) return fail(3113);
        // Despite the name this is the size of a cylinder, taken from the end address: head 254
        // and sector 63 give 255 * 63 = 16065 sectors. LBA 63 then lies in cylinder 0, and its CHS
        // start is not compared; the comparison applies only beyond cylinder 1023.
        const uint32_t track = (p.endHead + 1) * p.endSector;
        if (p.startLba / track > 1023 && p.startLba != (p.startCylinder * (p.endHead + 1) + p.startHead) * p.endSector)
            return fail(3114);
    }
    // Both orders of each pair are tried, so it is enough to test whether one start lies in the
    // other's range. Ends are inclusive: cylinders 0-100 and 100-200 overlap.
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j)
            if (i != j && entries[i].startCylinder >= entries[j].startCylinder &&
                entries[i].startCylinder <= entries[j].endCylinder)
                return fail(3115);
    return true;
}

// s is the volume's first sector as found by ReadPartitionTable. The boot sector read here gives
// the place of the root directory and the cluster size; the label checks then work on the root
// sectors, and the file system check on the volume query.
int COnStart_A::CheckBootSector(uint8_t letter, uint32_t s, uint8_t, uint8_t lockPartition) {
    const uint32_t spb = SectorsPerBlock != 0 ? SectorsPerBlock : 1;
    const size_t bufferBytes = size_t{3072} * spb;
    std::unique_ptr<uint8_t[]> boot(new (std::nothrow) uint8_t[bufferBytes]());
    std::unique_ptr<uint8_t[]> root(new (std::nothrow) uint8_t[bufferBytes]());
    if (!boot || !root) return FailWith(3004, 2);
    if (NT_ReadWrite(letter, s, kBootSectors, boot.get(), 1, 0, 0) != 0) return FailWith(3116, 1);
    const uint8_t* b = boot.get();
    if (!hasBootSignature(b)) return FailWith(3117, 3);

    // FAT32 leaves the 16-bit FAT size at 0 and keeps a 32-bit one at offset 36.
    uint64_t fatSectors = little16(b + 22);
    if (fatSectors == 0 && std::memcmp(b + 85, "32", 2) == 0) fatSectors = little32(b + 36);
    // Reserved sectors plus all FAT copies: 32 reserved and 2 FATs of 1000 sectors put the root at
    // 2032, relative to s. On FAT32 this is the first data cluster.
    const uint64_t rootSector = little16(b + 14) + b[16] * fatSectors;

    const bool emptyVolume = LunFolder.empty() && BuildInfo.CustomerCode != 150 && BuildInfo.CustomerCode != 126;
    // Queried even when the volume need not be empty, because the file system check at the end
    // uses the name. Without an answer that check gets an empty name, which counts as not FAT32.
    const auto info = plat::volume::volumeInformation(static_cast<char>(letter));
    if (emptyVolume) {
        if (!info) return FailWith(3122, 4);
        if (info->sectorsPerCluster == 0) return FailWith(3118, 5);
        const uint64_t used = isFat32Name(info->fileSystem) ? 1 : 0;
        if (info->freeClusters + used != info->totalClusters) return FailWith(3119, 6);
    }

    uint32_t expected = ClusterSize != 0 ? static_cast<uint32_t>(ClusterSize) : expectedClusterSize(b);
    // Only a size derived from the rules is raised to the default; a configured ClusterSize is
    // kept. A rule of 8 with a default of 32 expects 32.
    if (ClusterSize == 0 && expected != 0) expected = std::max<uint32_t>(expected, DefaultClusterSize(Slot->InfoPage));
    if (std::memcmp(b + 85, "32", 2) == 0 && expected != 0) {
        // The formatter halves a FAT32 cluster that would leave too few clusters for FAT32.
        const uint32_t fitted = fat32ClusterSize(little32(b + 32), spb, expected, ParameterData.FormatType,
                                                 little16(Slot->RdPage + proto::rd::kUnitSectors));
        // The fitted size can only lower the expectation, and 0 leaves it as it is.
        if (fitted != 0) expected = std::min(expected, fitted);
    }
    if (b[13] != expected) return FailWith(3120, 7);

    // The sum is tested in 64 bits before the cast: a huge FAT size in the boot sector would
    // otherwise wrap and read some unrelated sector as the root.
    if (uint64_t{s} + rootSector > UINT32_MAX ||
        NT_ReadWrite(letter, static_cast<uint32_t>(s + rootSector), kRootSectors, root.get(), 1, 0, 0) != 0)
        return FailWith(3121, 9);

    if (!LunVolumeLabel.empty() && LunVolumeLabel != "NA") {
        if (int r = checkVolumeLabel(*this, letter, root.get(), lockPartition)) return r;
    }
    // "NA" waives only the comparison above. Behind a partition table, where s is not 0, this step
    // still runs for it.
    if (s != 0 && !LunVolumeLabel.empty()) {
        char label[kLabelLength + 1] = {};
        // No free, deleted or label entry where the label must stand: the label cannot be
        // found, and a failure without a code would show the operator "00 00".
        if (GetRootDirVolumeLabel(root.get(), label) != 0) return FailWith(3122, -4);
        if (lockPartition == 1 && GetRootDirVolumeLabel(root.get(), label) != 0) return FailWith(3122, 9);
    }
    return checkFileSystemType(*this, letter, info ? info->fileSystem : std::string());
}
