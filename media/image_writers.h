// Raw content for the drive's areas: an image file into the removable area, a run of sectors
// filled with one byte, and a CD-ROM image. An image's bytes go to consecutive sectors from the
// start, the last sector padded with zeros; the file is read in 64 KB pieces, one write per piece.
#pragma once

#include <cstdint>

#include "media/media_slot.h"
#include "media/sector_disk.h"

// Image into the removable area (64-bit size): 0; 1 open failed; 2 empty file; 3 larger than
// areaSize blocks of slot.SectorsPerBlock x 512 bytes; 4 read failed or short; 5 write failed.
int DevWriteFile2RM(const char* path, char drive, uint32_t start, uint32_t areaSize, uint8_t vendorFlag, uint8_t area,
                    const TMediaSlot& slot);
// The same with a 32-bit size and an area limit in 512-byte sectors; write mode 1 plain sector
// writes, any other one security-sector write per sector (a file running past security sector
// 0xFFFF: 5 before anything is written).
int DevWriteFile2RM(const char* path, char drive, uint8_t writeMode, uint32_t start, uint32_t areaSize,
                    uint8_t vendorFlag, uint8_t area);
// count sectors from start, every byte `fill`: 0; 2 count 0 or too large; 5 a piece failed twice.
int DevWriteData2RM(uint8_t fill, char drive, uint32_t start, uint32_t count, uint8_t vendorFlag, uint8_t area);
// CD-ROM image from block 0 in device blocks: 0; 16 start not 0; 17 capacity query failed;
// 18 no block count or a bad block length; 1 open failed; 3 empty file; 4 larger than the
// device; 5 read failed; 6 short read; 7 write failed.
int DevWriteFile2CD(const char* path, char drive, uint32_t start, uint8_t vendorFlag, uint8_t area);

// The writers on any disk (sectors of 512 bytes). limitBytes is the area's size in bytes.
int WriteImageFile(SectorDisk& disk, const char* path, uint32_t start, uint64_t limitBytes, bool wideSize);
int WriteFillData(SectorDisk& disk, uint8_t fill, uint32_t start, uint32_t count);
int WriteCdImage(SectorDisk& disk, const char* path, uint32_t start);
