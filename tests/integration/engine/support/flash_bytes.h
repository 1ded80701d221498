// Bytes of an emulated drive's flash changed behind its controller's back, found by what they
// hold: the drive's flash is a sparse file of which production wrote a few megabytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace integration {

namespace fs = std::filesystem;

// The flash file of drive n in a drives folder.
fs::path FlashOf(const fs::path& drives, int n);
// The bytes of file, as they are.
std::string BytesOf(const fs::path& file);
// Flips the bits of mask in byte `at` of the first copy of data in flash; false when the flash
// holds no copy.
bool FlipInFirstCopy(const fs::path& flash, const std::string& data, size_t at, uint8_t mask = 0x01);
// Flips the bits of mask in the byte at that offset of the flash.
void FlipFlashByte(const fs::path& flash, uint64_t offset, uint8_t mask = 0x01);

}  // namespace integration
