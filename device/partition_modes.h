// The partition modes a drive can be in, what each promises (LUNs and their drive types), and
// the small constant lists the checks look modes and flash-type bytes up in.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct TModeDescriptor {
    uint8_t Mode;
    uint8_t SecondCount;     // 1-3; not read by any check
    uint8_t LunCount;        // drive letters the device shows in this mode
    uint8_t LunTypes[8];     // expected drive type per LUN: 2 removable, 5 CD-ROM, 15 floppy medium
    uint8_t SkipLunTest[8];  // 1: leave this LUN out of the LUN tests
    uint8_t SecondFlag[8];   // not read by any check
};
#pragma pack(pop)
static_assert(sizeof(TModeDescriptor) == 27);

// Eleven descriptors, ended by an all-zero record.
extern const TModeDescriptor PartitionModeTable[12];

// Zero-terminated lists of accepted modes: every mode of the table (first test step), and the
// modes of the second sequencer.
extern const uint8_t AcceptedModes[12];
extern const uint8_t SecondSequencerModes[7];

// Group masks of IsModeInGroup.
inline constexpr uint32_t kSingleArea = 1u << 0;     // 3, 15, 0xFF
inline constexpr uint32_t kFloppyAndDisk = 1u << 1;  // 4, 10
inline constexpr uint32_t kTwoDisks = 1u << 2;       // 7, 8, 12, 26

// True when mode is in one of the groups whose bit is set in groupMask (bit i = group i).
bool IsModeInGroup(uint8_t mode, uint32_t groupMask);

// Modes 8 and 26 keep their private area behind the drive password.
inline bool IsSecureMode(uint8_t mode) { return mode == 8 || mode == 26; }
// Mode 14 holds an image pair: a CD-ROM image and a disk image, both counted in sectors.
inline bool IsImagePairMode(uint8_t mode) { return mode == 14; }
// Modes 14 and 21 show a CD-ROM first; the disk the data goes to is the second letter.
inline bool HasCdRomFirst(uint8_t mode) { return mode == 14 || mode == 21; }
// The modes of two areas whose INFO page marks where the first area ends.
inline bool HasFirstAreaMarker(uint8_t mode) { return IsModeInGroup(mode, kTwoDisks) || HasCdRomFirst(mode); }
// 0 with the descriptor copied; 1 for mode 0 or a null output; 17 for a mode not in the table.
int GetModeDescriptor(uint8_t mode, TModeDescriptor* out);
// 0 found; 1 for value 0 or a null list; 15 not found.
int IsByteInList(uint8_t value, const uint8_t* list);
// Maps a flash-count code: 0 with the value; 1 null output; 17 not in the table (output 0).
int LookupPairTable(uint8_t key, uint8_t* out);
// 32 when the device mode is neither 0xFF, 3 nor the target; else 15 for 0x0F, 26 for 0x1A, 0.
int CheckModeCompatible(uint8_t deviceMode, uint8_t targetMode);
