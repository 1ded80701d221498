// Block transfers of the formatter: blocks of sectorsPerBlock x 512 bytes mapped onto the disk's
// 512-byte sectors, in pieces of 32 KB so that every command stays within one transfer.
#pragma once

#include <cstdint>

#include "media/sector_disk.h"

inline constexpr uint32_t kPieceBytes = 32 * 1024;

int readBlocks(SectorDisk& disk, uint32_t block, uint32_t count, void* buffer, uint32_t sectorsPerBlock);
int writeBlocksInPieces(SectorDisk& disk, uint32_t block, uint32_t count, const void* buffer, uint32_t sectorsPerBlock);
int writeVerifyBlocks(SectorDisk& disk, uint32_t block, uint32_t count, const void* buffer, uint32_t sectorsPerBlock);
