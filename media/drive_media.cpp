// The media routines on a drive letter: the sector-disk routines bound to the drive's sector
// commands.
#include "media/drive_disk.h"
#include "media/fat_format.h"
#include "media/low_level_copy.h"
#include "platform/sys/debug.h"

int buildTable(char drive, uint32_t start, uint32_t size, uint8_t, const char* label, uint8_t* fatType,
               TFormatOptions options, TMediaSlot& slot) {
    plat::debugOut("buildTable: drive=%c offset=%u, size=%u", drive, start, size);
    DriveDisk disk(drive, options.VendorFlag, options.Area);
    // Only a flash-aligned FAT32 layout needs the flash unit; other formats read no "RD" page.
    const uint32_t flashUnit = slot.FormatType != 0 && slot.FormatType != 2 ? ReadFlashUnit(drive) : 0;
    int r = buildTable(disk, start, size, label, fatType, options, flashUnit, slot);
    if (r != 0) plat::debugOut("buildTable fail( iResult=%d ): drive=%c offset=%u, size=%u", r, drive, start, size);
    return r;
}

int CLowLevelCopy::MyCopyFiles(char drive, uint32_t volumeStart, const char* path, uint8_t vendorFlag, uint8_t area) {
    plat::debugOut("CLowLevelCopy::MyCopyFiles, drive=%c offset=%u Path=%s", drive, volumeStart,
                   path ? path : "");
    DriveDisk disk(drive, vendorFlag, area);
    return MyCopyFiles(disk, volumeStart, path);
}

uint32_t CLowLevelCopy::GetFreeClusterSector(char drive) {
    DriveDisk disk(drive, 0, 0);
    return GetFreeClusterSector(disk);
}
