// The QC checks of a domain drive's FAT volumes: free space and capacity limits, and the boot
// sector with the cluster size the formatter gives such a volume. Every field read from the
// drive is checked before it is used as a count or a sector number.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "device/byte_order.h"
#include "device/protocol.h"
#include "device/sector_io.h"
#include "device/standard_commands.h"
#include "engine/domain/on_start.h"
#include "engine/qc/volume_queries.h"
#include "media/fat_layout.h"
#include "media/image_compare.h"
#include "platform/volume/volume.h"
#include "records/globals.h"

namespace {

constexpr uint32_t kBootSectors = 6;
constexpr uint32_t kRootSectors = 2;
constexpr size_t kPageMemory = 128 * 1024;  // boot sectors in the first half, root in the second
constexpr size_t kLabelLength = 11;
constexpr uint32_t kFat32Blocks = 0x10000;

bool isFat32Name(const std::string& name) { return strcasecmp(name.c_str(), "FAT32") == 0; }
bool typeText(const uint8_t* boot, uint32_t offset, const char* text) {
    return std::memcmp(boot + offset, text, 2) == 0;
}
bool isFat32Boot(const uint8_t* boot) { return typeText(boot, 85, "32"); }

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// What the formatter puts in byte 13 of this boot sector when it is asked for `requested`
// sectors a cluster (0: its own choice): its rules for the volume's type and length, and for
// FAT32 the size it halves until the volume keeps enough clusters for FAT32.
uint32_t formattedClusterSize(const uint8_t* boot, uint32_t requested, uint32_t spb, uint16_t flashUnit) {
    const uint32_t total = little16(boot + 19) != 0 ? little16(boot + 19) : little32(boot + 32);
    TFatLayout layout;
    if (isFat32Boot(boot)) {
        const uint32_t fitted = fat32ClusterSize(total, spb, requested, ParameterData.FormatType, flashUnit);
        if (fitted == 0) return requested != 0 ? requested : 1;
        return requested != 0 ? std::min(requested, fitted) : fitted;
    }
    if (requested != 0) return requested;
    if (typeText(boot, 57, "12")) fat12Layout(total, spb, 0, layout);
    else if (typeText(boot, 57, "16")) fat16Layout(total, spb, 0, ParameterData.FormatType, layout);
    else return 1;
    return layout.SectorsPerCluster;
}

// The label found in the root directory (lock-partition drives) or by the volume query, without
// blanks at either end, against the expected one as far as a FAT label holds it (its blanks at
// the end are a FAT label's padding).
int checkVolumeLabel(COnStart& s, uint8_t letter, const uint8_t* root, uint8_t lockPartition) {
    std::string found;
    if (int r = ReadVolumeLabel(letter, root, lockPartition, found)) return s.FailWith(3122, r);
    const std::string expected = s.LunVolumeLabel.substr(0, kLabelLength);
    return trimmed(found) == expected.substr(0, expected.find_last_not_of(' ') + 1) ? 0 : s.FailWith(3123, 11);
}

// A volume behind an MBR with a label must have room for its label entry among the first root
// entries. Without one the label cannot be found; the failure names that, so that the operator
// does not see a failure without a code.
int checkLabelEntry(COnStart& s, const uint8_t* root, uint8_t lockPartition) {
    char label[kLabelLength + 1] = {};
    const int found = GetRootDirVolumeLabel(root, label);
    if (found != 0) return s.FailWith(3122, -4);
    return lockPartition == 1 && GetRootDirVolumeLabel(root, label) != 0 ? s.FailWith(3122, 9) : 0;
}

// A FAT32 file-system setting: a volume of 0x10000 blocks or more must be FAT32.
int checkFileSystemType(COnStart& s, uint8_t letter) {
    uint32_t blocks = 0;
    uint16_t blockSize = 0;
    if (NT_GetCapacity(letter, &blocks, &blockSize) != 0 || blocks == 0 || blockSize != proto::kSectorSize)
        return s.FailWith(3175, 11);
    if (blocks < kFat32Blocks) return 0;
    const auto info = plat::volume::volumeInformation(static_cast<char>(letter));
    return info && isFat32Name(info->fileSystem) ? 0 : s.FailWith(3124, 11);
}

}  // namespace

int COnStart::CheckFreeSpace(uint8_t letter, uint8_t mode) {
    uint16_t code = 0;
    const bool mustBeEmpty = LunFolder.empty() && mode != 25;
    const int result = CheckVolumeFreeSpace(letter, mustBeEmpty, LunMinCapacity, LunMaxCapacity, &code);
    SetError(code);
    return result;
}

int COnStart::CheckBootSector(uint8_t letter, uint32_t s, uint8_t mode, uint8_t lockPartition) {
    const uint32_t spb = SectorsPerBlock != 0 ? SectorsPerBlock : 1;
    std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[kPageMemory]());
    if (!memory) return FailWith(3004, 2);
    uint8_t* b = memory.get();
    uint8_t* root = memory.get() + kPageMemory / 2;
    if (kBootSectors * spb * proto::kSectorSize > kPageMemory / 2) return FailWith(3116, 1);
    if (NT_ReadWrite(letter, s, kBootSectors, b, 1, 0, 0) != 0) return FailWith(3116, 1);
    if (b[510] != 0x55 || b[511] != 0xAA) return FailWith(3117, 3);

    uint64_t fatSectors = little16(b + 22);
    if (fatSectors == 0 && isFat32Boot(b)) fatSectors = little32(b + 36);
    const uint64_t rootSector = little16(b + 14) + b[16] * fatSectors;

    const uint16_t customer = BuildInfo.CustomerCode;
    if (customer != 150 && customer != 126 && LunFolder.empty() && mode != 25) {
        const auto info = plat::volume::volumeInformation(static_cast<char>(letter));
        if (!info) return FailWith(3122, 4);
        if (info->sectorsPerCluster == 0) return FailWith(3118, 5);
        if (info->freeClusters + (isFat32Name(info->fileSystem) ? 1 : 0) != info->totalClusters)
            return FailWith(3119, 6);
    }

    const uint32_t requested = ClusterSize > 0 ? static_cast<uint32_t>(ClusterSize) : 0;
    const uint16_t flashUnit = little16(Slot->RdPage + proto::rd::kUnitSectors);
    if (b[13] != formattedClusterSize(b, requested, spb, flashUnit)) return FailWith(3120, requested != 0 ? 7 : 8);

    if (s + rootSector > UINT32_MAX ||
        NT_ReadWrite(letter, static_cast<uint32_t>(s + rootSector), kRootSectors, root, 1, 0, 0) != 0)
        return FailWith(3121, 9);
    if (!LunVolumeLabel.empty()) {
        if (int r = checkVolumeLabel(*this, letter, root, lockPartition)) return r;
    }
    if (s != 0 && !LunVolumeLabel.empty()) {
        if (int r = checkLabelEntry(*this, root, lockPartition)) return r;
    }
    return LunFileSystem == 2 ? checkFileSystemType(*this, letter) : 0;
}
