// Names shared by the production and QC sequences for the partition settings: the stored form
// of "the rest of the device" and the mode groups the sequences branch on.
#pragma once

#include <cstdint>

// 999999999 MB as the parameter reader stores it, in sectors: the rest of the drive.
inline constexpr uint32_t kRestOfDevice = 1999999998;

// Group masks of IsModeInGroup.
inline constexpr uint32_t kSingleArea = 1u << 0;     // 3, 15, 0xFF
inline constexpr uint32_t kFloppyAndDisk = 1u << 1;  // 4, 10
inline constexpr uint32_t kTwoDisks = 1u << 2;       // 7, 8, 12, 26

// Modes 8 and 26 keep their private area behind the drive password.
inline bool IsSecureMode(uint8_t mode) { return mode == 8 || mode == 26; }

// The hidden image starts this many sectors into the hidden area, behind its key block.
inline constexpr uint32_t kHiddenImageOffset = 16;
