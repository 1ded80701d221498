// Reading a drive's pages into its slot record, and the flash values derived from them.
#include <cstring>

#include "records/globals.h"
#include "device/controller_codes.h"
#include "device/flash_detail.h"
#include "device/info_pages.h"
#include "device/protocol.h"
#include "device/standard_commands.h"
#include "engine/sequencer/on_start_a.h"
#include "platform/storage/storage.h"

namespace {

// Compares six bytes without a terminating zero, so a page whose text runs on after them still
// matches.
bool hasSignature(const uint8_t* page) { return std::memcmp(page + 196, "TaRnEx", 6) == 0; }

// Low byte first: the bytes 0x34 0x12 give 0x1234.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Each failing step returns a number of its own, while the error code can be shared: 3034 stands
// for a failed read (1) as well as for a page without the signature (3).
int COnStart_A::ReadDevicePages(uint8_t selector, uint8_t letter, uint8_t readInfo) {
    uint8_t page[kInfoPageLength] = {};
    uint8_t taken[512] = {};
    if (readInfo == 1) {
        if (NT_ReadInfoBlock_All(selector, letter, proto::kPageInfo, page) != 0) return FailWith(3034, 1);
        if (std::memcmp(page, "NO INFO", 7) != 0 && !hasSignature(page)) return FailWith(3034, 3);
        std::memcpy(taken, page, sizeof taken);
    }
    // Must come before the reads below, because it also zeroes RdPage and InfoPage. When readInfo
    // is not 1 it stores 512 zero bytes.
    TakePages(taken, sizeof taken);

    if (NT_ReadInfoBlock_All(selector, letter, proto::kPageRd, page) != 0) return FailWith(3035, 4);
    if (page[0] != 0xA5) return FailWith(3035, 5);
    std::memcpy(Slot->RdPage, page, 512);
    if (NT_ReadInfoBlock_All(selector, letter, nullptr, page) != 0) return FailWith(3033, 6);
    std::memcpy(Slot->InfoPage, page, 512);

    const uint8_t* info = Slot->InfoPage;
    if (info[454] != 0x15) return FailWith(3020, 7);
    Slot->IcId = ControllerCodeK461;
    if (info[245] == 0x11) return FailWith(3021, 8);
    std::memcpy(Slot->FirmwareInfo, info + 148, 8);
    Slot->FirmwareInfo[8] = info[397];
    DeviceMode = info[390];
    // InfoBuffer holds what TakePages stored above, so when readInfo is not 1 its byte 172 is 0
    // and mode 8 becomes 26.
    if (DeviceMode == 8 && Slot->InfoBuffer[172] != 8) DeviceMode = 26;
    DeviceFC1 = info[154];
    DeviceFC2 = info[155];
    uint8_t typeCode = 0;
    if (DecodeFlashParam(info, &typeCode, &Slot->FlashLevel) != 0) return FailWith(3174, 9);
    // The error code is already set further down, so only the step number is added here.
    if (GetFlashParameter() != 0) return 10;
    return 0;
}

int COnStart_A::GetFlashParameter() {
    if (GetFlashInformation() != 0) return 1;
    Slot->ChipSizeMB = FlashIdToSizeMB(Slot->InfoPage[172]);
    if (Slot->ChipSizeMB == 0) return FailWith(3173, 5);
    return 0;
}

int COnStart_A::GetFlashInformation() {
    // Must run before GetFlashCapacity, which uses ControllerCode and ChipEnables from this
    // record.
    if (getFlashDetails(DriveLetter, &Slot->FlashDetail) != 0) return FailWith(3030, 1);
    if (Slot->FlashDetail.ChipEnables == 0) return FailWith(3032, 2);
    Slot->FlashCapacity = 0;
    Slot->UnitSize = 0;
    if (GetFlashCapacity(&Slot->FlashCapacity) != 0) return FailWith(3174, 2);
    Slot->UnitSize = static_cast<uint16_t>(Slot->FlashDetail.UnitSectors);
    return 0;
}

int COnStart_A::GetFlashCapacity(uint32_t* sectors) {
    if (!sectors) return 1;
    *sectors = 0;
    const uint8_t* rd = Slot->RdPage;
    if (rd[16] != 'S' || rd[17] != 'W' || rd[18] != 2) return 2;
    uint32_t unit = le16(rd + 4);
    // For any other value one count is multiplied out: 1000 at offset 21, 2 at offset 35 and a
    // unit of 256 give 512000 sectors.
    if (rd[13] != 0xAD && rd[13] != 0xDD) {
        *sectors = le16(rd + 21) * rd[35] * unit;
        return 0;
    }
    // With ControllerCode 3 and 4 chip enables, the counts at offsets 25, 29, 44 and 48 are added.
    // If the first ones sum to zero, the loop adds nothing and the capacity is 0.
    uint32_t blocks = le16(rd + 25);
    if (Slot->FlashDetail.ControllerCode > 2) blocks += le16(rd + 29);
    // The per-die counts end with the page: a count from the device never reads past it.
    for (uint32_t k = 2; k < Slot->FlashDetail.ChipEnables && 36 + 4 * k + 1 < 512 && blocks != 0; ++k)
        blocks += le16(rd + 36 + 4 * k);
    *sectors = blocks * unit;
    return 0;
}
