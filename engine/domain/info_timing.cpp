/*
 * Gathers what the drive reports about its firmware, flash and controller and has GetMPFlashTiming
 * compute new timing from it. The drive is queried afresh rather than through the slot record,
 * from which only IcId is taken. The member version forwards to the free function with its own
 * slot.
 */
#include "engine/domain/info_timing.h"

#include <cstring>

#include "device/flash_timing.h"
#include "device/info_pages.h"
#include "device/protocol.h"
#include "device/vendor_queries.h"
#include "engine/domain/on_start.h"
#include "engine/domain/step_failure.h"

int UpdateInfoTiming(TSlotData& slot, uint8_t* page, uint8_t letter, const std::string& parameterPath) {
    using namespace proto::info;
    uint8_t local[kInfoPageLength];
    // Both copies run over kInfoPageLength bytes, so page must have that many. Changes are made in
    // the local copy and reach the caller only after success.
    std::memcpy(local, page, sizeof local);

    uint8_t info[kInfoPageLength];
    if (NT_ReadInfoBlock(letter, nullptr, info) != 0) return FailStep(slot, 3033, 1);
    uint8_t firmware[9];
    std::memcpy(firmware, info + kFirmwareMajor, 8);
    firmware[8] = info[kFirmwareExtra];

    TFlashDetail detail;
    std::memset(&detail, 0, sizeof detail);
    uint8_t flashId[kFlashIdLength] = {};
    if (NT_GetFlashExtendID(letter, flashId) != 0) return FailStep(slot, 3030, 2);
    // The first id byte is the maker; the rest moves down by one into FlashId.
    detail.Maker = flashId[0];
    std::memcpy(detail.FlashId, flashId + 1, sizeof detail.FlashId);
    uint8_t status[kDirectOpLength] = {};
    if (NT_Direct_Op(letter, proto::kDirectOpStatus, status) != 0) return FailStep(slot, 3030, 3);
    detail.ControllerCode = status[6];
    detail.ChipEnables = status[7];
    if (detail.ChipEnables == 0) return FailStep(slot, 3030, 4);

    uint8_t rd[kInfoPageLength];
    if (NT_ReadInfoBlock(letter, proto::kPageRd, rd) != 0) return FailStep(slot, 3035, 5);
    if (rd[proto::rd::kValid] != proto::rd::kRdValid) return FailStep(slot, 3035, 6);

    const int result = GetMPFlashTiming(slot.IcId, firmware, &detail, info, rd, local, parameterPath);
    if (result == 255) return FailStep(slot, 3023, 7);
    // Unlike 255, these results set no error code here.
    if (result != 0) return 7;
    std::memcpy(page, local, sizeof local);
    return 0;
}

// The leading :: selects the free function; the bare name would find this member. The last path is
// not used.
int COnStart::UpdateInfoTiming(uint8_t* page, uint8_t letter, const std::string& path, const std::string&) {
    return ::UpdateInfoTiming(*Slot, page, letter, path);
}
