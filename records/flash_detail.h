// The 26-byte flash description of a device, in the byte layout the rest of the system expects.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct TFlashDetail {
    uint8_t Maker;                // flash maker code
    uint8_t ControllerCode;       // controller code byte of the controller's status reply
    uint8_t FlashId[8];
    uint8_t ChipEnables;          // number of flash chip enables
    uint8_t RdByte35;             // "RD" page byte 35
    uint8_t AdjustedChipEnables;  // chip-enable count adjusted by flash type
    uint8_t RdByte1;              // "RD" page byte 1
    uint32_t RdWord2;             // "RD" page bytes 2-3, widened
    uint32_t UnitSectors;         // "RD" page bytes 4-5, widened: unit size in sectors
    uint32_t ChipSizeMB;
};
#pragma pack(pop)

static_assert(sizeof(TFlashDetail) == 26);
