/*
 * Writes the boot region of an empty FAT volume and, on request, the MBR before it and the cleared
 * FATs after it. Each builder places the volume and computes its layout first, so a request
 * refused there returns before anything reaches the disk. It then patches a boot sector template
 * with the layout and writes it with verification. Clear_FAT comes last because it reads the sizes
 * back from the boot sector just written. The slot supplies the block size and receives the
 * volume's start.
 */
#include <cstring>
#include <memory>
#include <random>

#include "media/block_io.h"
#include "media/boot_templates.h"
#include "media/fat_format.h"
#include "media/fat_layout.h"
#include "device/byte_order.h"
#include "media/master_boot_record.h"

namespace {

// Every format draws a fresh serial from the whole 32-bit range, so that drives formatted in the
// same second by different slots get different serial numbers.
uint32_t freshVolumeSerial() {
    std::random_device source;
    return source();
}

// Fills an 11-byte label field, either with zeros or with the label up to its first zero byte,
// padded with spaces: "ABC" is followed by eight spaces.
void putLabel(uint8_t* at, const TBuildRequest& request) {
    if (!request.LabelIntoBoot) {
        std::memset(at, 0, 11);
        return;
    }
    std::memset(at, ' ', 11);
    for (int i = 0; i < 11 && request.Label[i] != 0; ++i) at[i] = request.Label[i];
}

// The fields the FAT12 and FAT16 boot sectors share.
void fillSmallFatBoot(uint8_t* boot, const TBuildRequest& request, const TFatLayout& layout, const TGeometry& g,
                      uint32_t spb) {
    // The template has to go in first, because the lines after it overwrite single fields and
    // leave the rest as the template set them.
    fillFat16BootTemplate(boot);
    // The volume's logical sector is the drive's whole block, for example 4096 bytes for an spb of
    // 8. That is why the layout numbers below go in as block counts without conversion.
    putLittle16(boot + 11, spb * 512);
    boot[13] = uint8_t(layout.SectorsPerCluster);
    putLittle16(boot + 14, layout.ReservedSectors);
    putLittle16(boot + 22, layout.FatSectors);
    putLittle16(boot + 24, g.SectorsPerTrack);
    putLittle16(boot + 26, g.Heads);
    putLittle32(boot + 28, 0);
    boot[36] = 0;
    putLittle32(boot + 39, freshVolumeSerial());
    putLabel(boot + 43, request);
}

int clearIfAsked(SectorDisk& disk, const TBuildRequest& request, uint32_t volumeStart, int fatBits, uint32_t spb) {
    // kBuildClearFat covers two bits, and either one is enough to start the clearing.
    if (!(request.Flags & kBuildClearFat)) return 0;
    return Clear_FAT(disk, volumeStart, fatBits, request.Label, spb);
}

}  // namespace

// A track is always 32 sectors of 512 bytes, so larger blocks mean fewer per track. For 0x20000
// blocks of 512 bytes the result is 32 sectors, 16 heads and 256 cylinders; a remainder is cut
// off. An invalid block size returns all zeros before it can be used as a divisor.
TGeometry ChooseGeometry(uint32_t size, uint32_t sectorsPerBlock) {
    TGeometry g{};
    if (!validSectorsPerBlock(sectorsPerBlock)) return g;
    g.SectorsPerTrack = 32 / sectorsPerBlock;
    g.Heads = size <= 0x10000 ? 2 : 16;
    g.Cylinders = size / g.SectorsPerTrack / g.Heads;
    return g;
}

int BuildFat16(SectorDisk& disk, const TBuildRequest& request, TMediaSlot& slot) {
    const uint32_t spb = slot.SectorsPerBlock;
    Placement volume;
    TFatLayout layout;
    if (int r = placeVolume(request, 16, slot, volume)) return r;
    if (int r = fat16Layout(volume.Length, spb, request.ClusterSize, slot.FormatType, layout)) return r;
    if (request.Flags & kBuildMbr) {
        if (int r = writeMbr(disk, request, 16, kTypeFat16Lba, slot)) return r;
    }
    auto buffer = std::make_unique<uint8_t[]>(kBootRegionBytes);
    uint8_t* boot = buffer.get();
    fillSmallFatBoot(boot, request, layout, ChooseGeometry(request.Size, spb), spb);
    // The block count goes into the 16-bit field at 19 or, with that field zero, into the 32-bit
    // field at 32. The limit is tested on the requested size, so a size of exactly 65536 with
    // 512-byte blocks passes it; the second test catches a volume of that length, which would be
    // cut to 0 in 16 bits.
    if (request.Size > 0x10000 / spb || volume.Length == 65536) {
        putLittle16(boot + 19, 0);
        putLittle32(boot + 32, volume.Length);
    } else {
        putLittle16(boot + 19, volume.Length);
    }
    // Offset 58 is the last digit of the type text that starts at 54, turning it into FAT16.
    // TFatImageReader::Mount recognises the type by this text.
    boot[58] = '6';
    slot.FormattedVolumeStart = volume.Start;
    // Two blocks always fit in the reserved area, as fat16Layout reserves at least 2.
    if (int r = writeVerifyBlocks(disk, volume.Start, 2, boot, spb)) return r;
    return clearIfAsked(disk, request, volume.Start, 16, spb);
}

int BuildFat12(SectorDisk& disk, const TBuildRequest& request, TMediaSlot& slot) {
    const uint32_t spb = slot.SectorsPerBlock;
    Placement volume;
    TFatLayout layout;
    if (int r = placeVolume(request, 12, slot, volume)) return r;
    if (int r = fat12Layout(volume.Length, spb, request.ClusterSize, layout)) return r;
    if (request.Flags & kBuildMbr) {
        if (int r = writeMbr(disk, request, 12, kTypeFat12, slot)) return r;
    }
    auto buffer = std::make_unique<uint8_t[]>(kBootRegionBytes);
    uint8_t* boot = buffer.get();
    fillSmallFatBoot(boot, request, layout, ChooseGeometry(request.Size, spb), spb);
    if (!(request.Flags & kBuildMbr) && request.Size == 2880) {
        // The 1.44 MB floppy layout.
        boot[21] = 0xF0;
        // Replaces the general 32-sector track: 18 sectors x 2 heads x 80 cylinders are the 2880
        // blocks.
        putLittle16(boot + 24, 18);
        putLittle16(boot + 26, 2);
    }
    putLittle16(boot + 19, volume.Length);
    putLittle32(boot + 32, 0);
    boot[58] = '2';
    slot.FormattedVolumeStart = volume.Start;
    if (int r = writeVerifyBlocks(disk, volume.Start, layout.ReservedSectors, boot, spb)) return r;
    return clearIfAsked(disk, request, volume.Start, 12, spb);
}

int BuildFat32(SectorDisk& disk, const TBuildRequest& request, TMediaSlot& slot) {
    const uint32_t spb = slot.SectorsPerBlock;
    const uint32_t blockBytes = spb * 512;
    // The distance to the backup boot region, 8 sectors of 512 bytes, expressed in blocks.
    const uint32_t backup = 8 / spb;
    Placement volume;
    TFatLayout layout;
    if (int r = placeVolume(request, 32, slot, volume)) return r;
    if (int r = fat32Layout(volume.Length, spb, request.ClusterSize, request.ClusterLimit, slot.FormatType,
                            request.FlashUnit, layout))
        return r;
    if (request.Flags & kBuildMbr) {
        if (int r = writeMbr(disk, request, 32, kTypeFat32Lba, slot)) return r;
    }
    auto buffer = std::make_unique<uint8_t[]>(kBootRegionBytes);
    uint8_t templateRegion[3 * 512];
    fillFat32BootTemplate(templateRegion);
    // Each 512-byte template sector starts a block of its own, so with 2048-byte blocks the second
    // one lands at offset 2048. The gaps stay zero because make_unique clears the buffer.
    for (int i = 0; i < 3; ++i) std::memcpy(buffer.get() + i * blockBytes, templateRegion + i * 512, 512);
    uint8_t* boot = buffer.get();
    const TGeometry g = ChooseGeometry(request.Size, spb);
    putLittle16(boot + 11, blockBytes);
    boot[13] = uint8_t(layout.SectorsPerCluster);
    putLittle16(boot + 14, layout.ReservedSectors);
    putLittle16(boot + 24, g.SectorsPerTrack);
    putLittle16(boot + 26, g.Heads);
    putLittle32(boot + 28, 0);
    putLittle32(boot + 32, volume.Length);
    putLittle32(boot + 36, layout.FatSectors);
    putLittle32(boot + 44, 2);
    putLittle16(boot + 50, backup);
    boot[64] = 0;
    boot[65] = 0;
    putLittle32(boot + 67, freshVolumeSerial());
    putLabel(boot + 71, request);
    // In the information sector, all ones mean that the free cluster count is unknown.
    putLittle32(buffer.get() + blockBytes + 488, 0xFFFFFFFF);
    slot.FormattedVolumeStart = volume.Start;

    disk.acquireVolume();
    int r = writeVerifyBlocks(disk, volume.Start, backup, boot, spb);
    // The same buffer goes out a second time, at the block that the field at offset 50 names as
    // the backup.
    if (r == 0) r = writeVerifyBlocks(disk, volume.Start + backup, backup, boot, spb);
    if (r == 0) r = clearIfAsked(disk, request, volume.Start, 32, spb);
    // The release runs even after a failed write, and its own failure replaces the earlier result.
    if (disk.releaseVolume() != 0) r = kFormatUnlockFailed;
    return r;
}
