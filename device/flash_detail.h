// Flash identification: maker, ID, chip enables, unit geometry and chip size of a drive's flash,
// and the flash-type code of its firmware.
#pragma once

#include <cstdint>

#include "records/flash_detail.h"

// The most chip enables a drive can report: the per-die fields of the "RD" page and the per-die
// tables of the preformat hold sixteen.
inline constexpr uint8_t kMaxChipEnables = 16;

// Fills out for the drive on letter: 0; 1 null output; 2 flash ID failed; 3 direct operation
// failed; 4 chip-enable count 0 or above kMaxChipEnables; 17 "RD" page not readable; 18 "RD"
// byte 0 not 0xA5; 19 "RD" byte 18 not 2; 20 a zero unit value in the "RD" page, or a chip or
// die count (bytes 1 and 35) above kMaxChipEnables; 21 information block not readable; 23 chip
// size unknown.
int getFlashDetails(uint8_t letter, TFlashDetail* out);

// Chip size in MB by NAND device-ID byte; 0 for a byte not in the table.
uint32_t FlashIdToSizeMB(uint8_t deviceId);

// The chip-enable count as the flash type counts it (low nibble of info byte 396). Never 0 for
// a non-zero count: later steps divide by it.
uint8_t AdjustChipEnables(uint8_t chipEnables, uint8_t flashParameter);

// Flash-type code and level from an information block by firmware version: 0; 1 null pointer;
// 2 no firmware signature word (both outputs 0).
int DecodeFlashParam(const uint8_t* infoBlock, uint8_t* typeCode, uint8_t* level);
