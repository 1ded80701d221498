/*
 * Reads the sectors into the caller's buffer, then into again_, and compares; on a mismatch buffer
 * stays filled.
 */
#include "media/twice_read_disk.h"

#include <cstring>

int TwiceReadDisk::read(uint32_t lba, uint32_t count, void* buffer) {
    if (int r = disk_.read(lba, count, buffer)) return r;
    again_.resize(size_t{count} * kSectorBytes);
    if (int r = disk_.read(lba, count, again_.data())) return r;
    return std::memcmp(buffer, again_.data(), again_.size()) == 0 ? 0 : kReadsDiffer;
}
