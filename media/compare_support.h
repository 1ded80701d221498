// What the image compares share: their buffers, the failure with its error id, the drive's
// block unit and the raw compare of an image from sector 0.
#pragma once

#include <cstdint>
#include <memory>

#include "media/image_compare.h"

inline constexpr uint32_t kComparePieceSectors = 64;
inline constexpr uint32_t kCompareBufferBytes = kComparePieceSectors * SectorDisk::kSectorBytes;
// The raw compare reads its image this many bytes at a time, and the drive piece by piece into
// room for the largest transfer (a last piece rounded up to whole blocks of the drive).
inline constexpr uint32_t kRawImageReadBytes = 8 * kCompareBufferBytes;
inline constexpr uint32_t kRawDriveBufferBytes = SectorDisk::kMaxTransferSectors * SectorDisk::kSectorBytes;

// The image-side and drive-side buffers of one compare.
struct CompareBuffers {
    std::unique_ptr<uint8_t[]> image;
    std::unique_ptr<uint8_t[]> drive;
    bool allocate(size_t bytes) { return allocate(bytes, bytes); }
    bool allocate(size_t imageBytes, size_t driveBytes);
    // Room for the raw compare, and for the region compares in the first kCompareBufferBytes.
    bool allocateRaw() { return allocate(kRawImageReadBytes, kRawDriveBufferBytes); }
};

// Stores the error id and gives the code.
int compareFailure(uint16_t* error, uint16_t id, int code);

uint32_t sectorsOfBytes(uint64_t bytes);

// The drive's block unit in sectors and its size in sectors.
bool capacityUnit(SectorDisk& disk, uint32_t& unit, uint64_t& deviceSectors);

// Codes of the raw compare: size, open, drive read, difference, and the last piece's two.
struct RawCodes {
    int size, open, drive, differs, driveLast, differsLast;
};

// The image's sectors from 0 against the drive's, in buffers from allocateRaw(); the last piece
// compares only the bytes the image still has.
int compareRawImage(SectorDisk& disk, const char* path, uint32_t unit, CompareBuffers& buffers, const RawCodes& codes,
                    uint16_t* error);
