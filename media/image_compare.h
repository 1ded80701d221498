// QC compares of the drive against image files: raw images from sector 0 (CD-ROM, floppy),
// removable-disk images region by region through their FAT layout, and a plain file against
// consecutive sectors. Left out of every compare: bytes 440-443 of sector 0 (the MBR disk
// signature), bytes 43-53 of the volume's boot sector, and the last-access date (bytes 18-19)
// of each root-directory entry. A failure stores its error id through `error`.
#pragma once

#include <cstdint>

#include "media/host_image_file.h"
#include "media/sector_disk.h"

// Error ids stored by the compares.
inline constexpr uint16_t kErrSoftware = 3003;
inline constexpr uint16_t kErrNoPageMemory = 3004;
inline constexpr uint16_t kErrFatInformation = 3126;
inline constexpr uint16_t kErrReadImage = 3142;
inline constexpr uint16_t kErrCompareImage = 3143;
inline constexpr uint16_t kErrReadCapacity = 3144;
inline constexpr uint16_t kErrFlashRead = 3170;
inline constexpr uint16_t kErrImageFile = 3180;

// 0 equal, else the 1-based position of the first difference.
uint32_t CompareBytes(const uint8_t* a, const uint8_t* b, uint32_t length);
// The same, leaving out bytes 440-443.
uint32_t myBootSectormemcmp(const uint8_t* a, const uint8_t* b, uint32_t length);

// Sectors [first, first + count) of the image file against the same sectors of the drive.
int compareDevImageFile(const HostImageFile* image, SectorDisk& disk, uint32_t first, uint32_t count,
                        uint8_t* imageBuffer, uint8_t* driveBuffer, uint32_t bufferSize, uint32_t unit,
                        uint16_t* error);
// The same for root-directory sectors (at most 128), entry by entry without the last-access date.
int compareRootDirEntries(const HostImageFile* image, SectorDisk& disk, uint32_t first, uint32_t count,
                          uint8_t* imageBuffer, uint8_t* driveBuffer, uint32_t bufferSize, uint32_t unit,
                          uint16_t* error);

// On a drive letter (vendor flag 0, area 0), and on any disk.
int compareSourceImageRaw(char drive, const char* path, int floppy, uint16_t* error);
int compareSourceImageRaw(SectorDisk& disk, const char* path, int floppy, uint16_t* error);
int compareSourceImageRM(char drive, const char* path, uint16_t* error);
int compareSourceImageRM(SectorDisk& disk, const char* path, uint16_t* error);
// The file against consecutive sectors from start; read mode 1 plain sector reads (vendor form),
// any other one security-sector read (value 0) per sector (a file running past security sector
// 0xFFFF: a drive-read failure, 3170 and 5, before anything is read).
int compareFileToDevSectors(char drive, const char* path, int readMode, uint32_t start, uint16_t* error);
int compareFileToDevSectors(SectorDisk& disk, const char* path, uint32_t start, uint16_t* error);

// The label of a root directory (at least 32 entries): the name of the first free, deleted or
// volume-label entry, blanks trimmed. 0; 1 null argument; 2 no such entry among the first 32.
int GetRootDirVolumeLabel(const uint8_t* entries, char* label);
