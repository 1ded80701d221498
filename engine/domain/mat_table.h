// The device configuration record of a domain drive: its partition layout as domains (kind,
// size, start, LUN of each) and the fields the device fills in. The host builds it in host
// (little-endian) order; SwapConfigRecord turns its multi-byte fields into the device's
// big-endian order and back.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kDomainHidden = 1;
inline constexpr uint8_t kDomainRemovable = 2;
inline constexpr uint8_t kDomainCdrom = 3;
inline constexpr uint8_t kNoDomainIndex = 0xFF;  // no hidden domain; the LUN number of a hidden one

#pragma pack(push, 1)
struct TMatTable {
    uint8_t DomainIds[8];
    uint8_t DomainKinds[8];
    uint8_t LunNumbers[8];
    uint8_t DomainOptions[8];
    uint32_t DomainSizes[8];      // sectors; a hidden domain's size on the device
    uint32_t DomainStarts[8];
    uint32_t FreeSectors;
    uint32_t UsedSectors;
    uint8_t LunMap[8];
    uint8_t LunCountPlusOne;
    uint8_t LunCount;
    uint8_t HiddenIndex;
    uint8_t HiddenIndexCopy;
    uint8_t HiddenIndexPlusOne;
    uint16_t HiddenRequestSectors;  // low 16 bits of the hidden size the layout asks for
    uint8_t Marker;
    uint32_t NumberRetries;
    uint32_t OuterSectors;          // the sectors outside the hidden domain
    uint8_t LayoutFlags;
    uint8_t SecurityFlags;
    uint8_t DeviceFlags[2];         // filled by the device
    uint8_t Unused132[266];
    uint32_t DeviceWordsA[8];       // filled by the device
    uint32_t DeviceWordsB[8];       // filled by the device
    uint32_t TotalSectors;          // filled by the device
    uint8_t Unused466[2];
    uint16_t UnitSectors;           // filled by the device
    uint8_t Unused470[40];
    uint16_t Signature;
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "the record is built in little-endian order");
static_assert(sizeof(TMatTable) == 512);
static_assert(offsetof(TMatTable, DomainKinds) == 8);
static_assert(offsetof(TMatTable, LunNumbers) == 16);
static_assert(offsetof(TMatTable, DomainOptions) == 24);
static_assert(offsetof(TMatTable, DomainSizes) == 32);
static_assert(offsetof(TMatTable, DomainStarts) == 64);
static_assert(offsetof(TMatTable, FreeSectors) == 96);
static_assert(offsetof(TMatTable, UsedSectors) == 100);
static_assert(offsetof(TMatTable, LunMap) == 104);
static_assert(offsetof(TMatTable, LunCountPlusOne) == 112);
static_assert(offsetof(TMatTable, LunCount) == 113);
static_assert(offsetof(TMatTable, HiddenIndex) == 114);
static_assert(offsetof(TMatTable, HiddenIndexCopy) == 115);
static_assert(offsetof(TMatTable, HiddenIndexPlusOne) == 116);
static_assert(offsetof(TMatTable, HiddenRequestSectors) == 117);
static_assert(offsetof(TMatTable, Marker) == 119);
static_assert(offsetof(TMatTable, NumberRetries) == 120);
static_assert(offsetof(TMatTable, OuterSectors) == 124);
static_assert(offsetof(TMatTable, LayoutFlags) == 128);
static_assert(offsetof(TMatTable, SecurityFlags) == 129);
static_assert(offsetof(TMatTable, DeviceFlags) == 130);
static_assert(offsetof(TMatTable, DeviceWordsA) == 398);
static_assert(offsetof(TMatTable, DeviceWordsB) == 430);
static_assert(offsetof(TMatTable, TotalSectors) == 462);
static_assert(offsetof(TMatTable, UnitSectors) == 468);
static_assert(offsetof(TMatTable, Signature) == 510);

// Reverses in place the multi-byte fields of a 512-byte record: host order to the device's
// big-endian order and back.
void SwapConfigRecord(uint8_t* page);
