// Reading a domain drive's pages into its slot record: the configuration record in force
// ("IF2R"), the "INFO" and "IF2F" pages, the "RD" page and the information block.
#include <cstring>

#include "device/controller_codes.h"
#include "device/flash_detail.h"
#include "device/info_pages.h"
#include "device/protocol.h"
#include "engine/domain/on_start.h"

namespace {

// This is the host-order value, compared after the swap. On the page as it is read, the same
// signature is byte 510 = 0x88 and byte 511 = 0x00, the form the "IF2F" check below tests.
constexpr uint16_t kRecordSignature = 0x8800;
constexpr uint32_t kPageBytes = 512;

bool hasSignature(const uint8_t* page) { return std::memcmp(page + 196, "TaRnEx", 6) == 0; }

}  // namespace

// Works through the pages in a fixed order and stops at the first failing check, so fields set
// before that point keep their new values. With readConfig other than 1 the capacity, unit and
// signature members stay as they were, and TakePages gets a buffer of zeros.
int COnStart::ReadDevicePages(uint8_t selector, uint8_t letter, uint8_t readConfig) {
    uint8_t page[kInfoPageLength] = {};
    uint8_t taken[2 * kPageBytes] = {};
    if (readConfig == 1) {
        if (NT_ReadInfoBlock_All(selector, letter, proto::kPageIf2r, page) != 0) return FailWith(3034, 1);
        // The page arrives big-endian, so the swap must come before the copy into the record. Unit
        // bytes 00 40, for example, have to read as 64 and not as 0x4000.
        SwapConfigRecord(page);
        TMatTable record;
        std::memcpy(&record, page, sizeof record);
        DeviceCapacity = record.TotalSectors;
        UnitSectors = record.UnitSectors;
        ConfigSignature = record.Signature;
        OuterSectors = record.OuterSectors;
        HiddenDomainSectors = record.DomainSizes[0];
        // Four bytes from LayoutFlags on: LayoutFlags, SecurityFlags and the two DeviceFlags,
        // which lie next to each other in the packed record.
        std::memcpy(ConfigFlags, page + offsetof(TMatTable, LayoutFlags), sizeof ConfigFlags);
        if (ConfigSignature != kRecordSignature) return FailWith(3034, 2);
        if (DeviceCapacity == 0 || UnitSectors == 0) return FailWith(3034, 3);
        // Accepts only units that are a multiple of 16 sectors: 64 passes, 24 fails.
        if (UnitSectors % 16 != 0) return FailWith(3034, 4);

        if (NT_ReadInfoBlock_All(selector, letter, proto::kPageInfo, page) != 0) return 5;
        if (std::memcmp(page, "NO INFO", 7) == 0 || !hasSignature(page)) return FailWith(3034, 6);
        std::memcpy(taken, page, kPageBytes);
        if (NT_ReadInfoBlock_All(selector, letter, proto::kPageIf2f, page) != 0) return FailWith(3034, 7);
        if (page[510] != 0x88 || page[511] != 0) return FailWith(3034, 8);
        std::memcpy(taken + kPageBytes, page, kPageBytes);
    }
    Shared.TakePages(taken, sizeof taken);

    if (NT_ReadInfoBlock_All(selector, letter, proto::kPageRd, page) != 0) return FailWith(3035, 9);
    if (page[0] != 0xA5) return FailWith(3035, 10);
    std::memcpy(Slot->RdPage, page, kPageBytes);
    if (NT_ReadInfoBlock_All(selector, letter, nullptr, page) != 0) return FailWith(3033, 11);
    // A block without the signature is read a second time into the same buffer. The short-circuit
    // spares a signed block that second read.
    if (!hasSignature(page) && NT_ReadInfoBlock_All(selector, letter, nullptr, page) != 0) return FailWith(3033, 12);
    std::memcpy(Slot->InfoPage, page, kPageBytes);

    const uint8_t* info = Slot->InfoPage;
    if (info[454] != 0x15) return FailWith(3020, 14);
    Slot->IcId = ControllerCodeK461;
    if (info[245] == 0x11) return FailWith(3021, 15);
    Slot->ChipSizeMB = FlashIdToSizeMB(info[172]);
    if (Slot->ChipSizeMB == 0) return FailWith(3031, 16);
    DeviceMode = info[390];
    if (getFlashDetails(letter, &Slot->FlashDetail) != 0) return FailWith(3030, 17);
    if (Slot->FlashDetail.ChipEnables == 0) return FailWith(3032, 18);
    std::memcpy(Slot->FirmwareInfo, info + 148, 8);
    Slot->FirmwareInfo[8] = info[397];
    // Capacity and unit come from the record in force, not from the flash.
    Slot->FlashCapacity = 0;
    Slot->UnitSize = 0;
    uint8_t typeCode = 0;
    if (DecodeFlashParam(info, &typeCode, &Slot->FlashLevel) != 0) return FailWith(3174, 15);
    return 0;
}

// Searches in layout order, so the first of several equal entries wins: kinds 2, 1, 1 searched for
// 1 give index 1. The limit of 8 keeps a larger DomainCount inside the arrays.
int COnStart::FindDomain(uint8_t byKind, uint8_t value, uint8_t* index) {
    const uint8_t* values = byKind != 0 ? Layout.DomainKinds : Layout.DomainIds;
    for (uint8_t i = 0; i < Layout.DomainCount && i < 8; ++i) {
        if (values[i] == value) {
            *index = i;
            return 0;
        }
    }
    *index = kNoDomainIndex;
    return 1;
}
