/*
 * Picks the FAT kind from the size in blocks and the options, fills one build request and hands it
 * to the builder of that kind. FAT32 is provisional: when fitFat32 finds no usable cluster size,
 * the volume becomes FAT16. The kind is stored in *fatType before the builder runs, so the caller
 * learns it even when the build fails.
 */
#include <cctype>

#include "media/fat_format.h"
#include "media/fat_layout.h"
#include "media/master_boot_record.h"

namespace {

int chooseFatBits(uint32_t size, const TFormatOptions& options, uint32_t spb) {
    // The limits are sector counts brought down to blocks: 0x400000 sectors are 2 GB, so with spb
    // 8 FAT32 starts at 524288 blocks.
    if (size >= 0x400000 / spb) return 32;
    if (size < 32680 / spb) return 12;
    if (options.PreferFat32 == 1 && size > 0x10000) return 32;
    return 16;
}

// A FAT32 volume gets at most the cluster size that leaves it enough clusters; false when no
// size does, and the volume must be FAT16.
bool fitFat32(TBuildRequest& request, const TMediaSlot& slot) {
    Placement volume;
    if (placeVolume(request, 32, slot, volume) != 0) return true;  // the builder reports it
    uint32_t cluster = fat32ClusterSize(volume.Length, slot.SectorsPerBlock, request.ClusterSize, slot.FormatType,
                                        request.FlashUnit);
    if (cluster == 0) return false;
    request.ClusterLimit = cluster;
    return true;
}

}  // namespace

int buildTable(SectorDisk& disk, uint32_t start, uint32_t size, const char* label, uint8_t* fatType,
               const TFormatOptions& options, TMediaSlot& slot) {
    if (fatType == nullptr) return kFormatNullArgument;
    *fatType = 0;
    if (!validSectorsPerBlock(slot.SectorsPerBlock)) return kFormatNullArgument;

    TBuildRequest request{};
    request.Start = start;
    request.Size = size;
    request.Flags = options.Mbr ? (kBuildMbr | kBuildBootSector | kBuildClearFat) : (kBuildBootSector | kBuildClearFat);
    // The request starts zeroed, so a shorter label stays padded with zeros. The cast keeps
    // toupper defined for characters above 7Fh.
    for (int i = 0; label != nullptr && i < 11 && label[i] != 0; ++i)
        request.Label[i] = uint8_t(std::toupper(static_cast<unsigned char>(label[i])));
    request.ClusterSize = options.ClusterSize;
    request.Activate = options.Activate;
    request.LabelIntoBoot = options.BootSectorLabel;

    int bits = chooseFatBits(size, options, slot.SectorsPerBlock);
    // Has to come before fitFat32, which passes FlashUnit on to fat32ClusterSize.
    if (bits == 32 && slot.FormatType != 0 && slot.FormatType != 2) request.FlashUnit = disk.flashUnit();
    if (bits == 32 && !fitFat32(request, slot)) bits = 16;
    *fatType = uint8_t(bits);
    if (bits == 12) return BuildFat12(disk, request, slot);
    if (bits == 16) return BuildFat16(disk, request, slot);
    return BuildFat32(disk, request, slot);
}
