// The FAT formatter: an empty FAT12, FAT16 or FAT32 volume in a range of the drive's blocks, with
// an optional master boot record and format stamp in front of it.
#pragma once

#include <cstdint>

#include "media/media_slot.h"
#include "media/sector_disk.h"

#pragma pack(push, 1)
struct TFormatOptions {
    uint8_t VendorFlag;        // handed to every sector command
    uint8_t Area;              // area byte of every sector command
    uint8_t PreferFat32;       // 1: FAT32 above 0x10000 blocks
    uint32_t ClusterSize;      // sectors per cluster; 0 automatic, otherwise a minimum
    uint32_t Mbr;              // non-zero: MBR, the volume in partition 1
    uint32_t Activate;         // non-zero: partition 1 active
    uint32_t BootSectorLabel;  // non-zero: the label also goes into the boot sector
};
#pragma pack(pop)

// Builder flags.
inline constexpr uint8_t kBuildMbr = 0x01;
inline constexpr uint8_t kBuildBootSector = 0x02;
inline constexpr uint8_t kBuildClearFat = 0x04 | 0x08;

// Results of the formatter besides 0 and the sector commands' own.
// Refused arguments: a null out pointer, size 0, a block size other than 512-4096 bytes, or a
// range beyond the 32-bit block numbers.
inline constexpr int kFormatNullArgument = 1;
inline constexpr int kFormatUnlockFailed = 4;      // the volume could not be given back
inline constexpr int kFormatNoFlashAlignment = 5;  // flash unit unknown or 0, or no room for it
inline constexpr int kFormatTooSmall = 6;          // the range cannot hold the volume
inline constexpr int kFormatNoMemory = 255;

struct TGeometry {
    uint32_t Cylinders;
    uint32_t Heads;
    uint32_t SectorsPerTrack;
};

// CHS geometry of a range of `size` blocks of `sectorsPerBlock` x 512 bytes.
TGeometry ChooseGeometry(uint32_t size, uint32_t sectorsPerBlock);

// The 64-byte format stamp: version text, local date and local time.
int MakeFormatStamp(uint8_t* stamp);

// Formats blocks [start, start + size) of the drive through its sector commands. fatType receives
// 12, 16 or 32. The volume's first block goes to slot.FormattedVolumeStart.
int buildTable(char drive, uint32_t start, uint32_t size, uint8_t ignored, const char* label, uint8_t* fatType,
               TFormatOptions options, TMediaSlot& slot);

// The same on any disk. A FAT32 volume whose slot.FormatType asks for a flash-aligned data area
// takes the disk's flash unit.
int buildTable(SectorDisk& disk, uint32_t start, uint32_t size, const char* label, uint8_t* fatType,
               const TFormatOptions& options, TMediaSlot& slot);

// One builder's request: label is the 11-byte upper-case label, zero-filled when there is none.
struct TBuildRequest {
    uint32_t Start;
    uint32_t Size;
    uint8_t Flags;
    uint8_t Label[12];
    uint32_t ClusterSize;
    uint32_t ClusterLimit;  // FAT32: at most this cluster size (0: the rules' size)
    uint32_t Activate;
    uint32_t LabelIntoBoot;
    uint32_t FlashUnit;  // FAT32 flash-aligned layouts: the flash block in blocks
};

int BuildFat12(SectorDisk& disk, const TBuildRequest& request, TMediaSlot& slot);
int BuildFat16(SectorDisk& disk, const TBuildRequest& request, TMediaSlot& slot);
int BuildFat32(SectorDisk& disk, const TBuildRequest& request, TMediaSlot& slot);

// Clears both FATs and the root directory of the volume at volumeStart (blocks), sizes read
// back from its boot sector, and puts the label entry into the root.
int Clear_FAT(SectorDisk& disk, uint32_t volumeStart, int fatBits, const uint8_t* label, uint32_t sectorsPerBlock);

// The smallest multiple of the flash unit above 2 x fatSectors + 8191; 0 for a unit of 0.
uint32_t GetFlashAlignedDataStart(uint32_t flashUnit, uint32_t fatSectors);
