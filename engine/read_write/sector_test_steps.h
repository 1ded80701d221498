// What the sector tests of the read/write step share: their transfer size, how they give an
// error, their wait for a ready drive, and their worker's buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/sector_io.h"

namespace sector_test {

inline constexpr uint32_t kChunkSectors = 64;
inline constexpr uint32_t kChunkBytes = kChunkSectors * kSectorSize;

// The word both full-capacity tests fill their data with.
inline constexpr uint32_t kFullCapacityWord = 0x5AA5A55A;
// Fills bytes (a multiple of 4) with the word in the host's byte order.
void fillWithWord(uint8_t* buffer, size_t bytes, uint32_t word);

// Writes the error through errCode and gives the result.
int fail(uint16_t* errCode, uint16_t code, int result);

// One TEST UNIT READY and up to 21 more, 10 ms apart, until the drive is ready (a drive that does
// not answer at all is not ready either): 0; 2 no medium (3014); 3 not ready (3015).
int waitReady(uint8_t letter, uint16_t* errCode);

// Memory the calling worker thread keeps for its sector tests: the same index gives the same
// buffer on every call from that thread, grown when asked for more, so that a worker touches a
// buffer's pages once and not at every region, chunk and retry. It holds what its last user left
// in it. nullptr when there is no memory for it.
uint8_t* workerBuffer(size_t index, size_t bytes);

}  // namespace sector_test
