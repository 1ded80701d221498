// The layout fields of the INFO page a production run writes: the first-area size and the hidden
// area marker the drive splits its LUNs by at the next plug, and the flash timing.
#include <cstring>

#include "records/globals.h"
#include "device/byte_order.h"
#include "device/controller_codes.h"
#include "device/flash_timing.h"
#include "device/partition_modes.h"
#include "device/protocol.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/production/partition_sizes.h"

namespace {

constexpr uint8_t kModeWithoutMarker = 23;

bool firstAreaSizeApplies(uint8_t mode) {
    return HasCdRomFirst(mode) || IsModeInGroup(mode, kSingleArea | kFloppyAndDisk | kTwoDisks);
}

}  // namespace

int COnStart_A::CheckConfigureSize(uint8_t* page) {
    if (!page) return 1;
    if (uint64_t{Options.HiddenSectors} + PublicSectors + UnitSectors > Slot->FlashCapacity) return FailWith(3080, 3);
    return SetPartitionMarker(page) != 0 ? 4 : 0;
}

int COnStart_A::SetPartitionMarker(uint8_t* page) {
    using namespace proto::info;
    if (!page) return FailWith(3003, 1);
    std::memset(page + kPublicSize, 0, 4);
    if (firstAreaSizeApplies(TargetMode)) putBig32(page + kPublicSize, PublicSectors);
    std::memset(page + kPreformatMarker, 0, 6);
    if (Options.HiddenSectors == 0) return 0;
    if (Slot->IcId == ControllerCodeK461 && TargetMode == kModeWithoutMarker) return 2;
    page[kPreformatMarker] = 'T';
    page[kPreformatMarker + 1] = 'R';
    putBig32(page + kHiddenSize, Options.HiddenSectors);
    return 0;
}

int COnStart_A::UpdateInfoTiming(uint8_t* page, uint8_t, const std::string& path, const std::string&) {
    if (!page) return FailWith(3003, 1);
    int result = GetMPFlashTiming(Slot->IcId, Slot->FirmwareInfo, &Slot->FlashDetail, Slot->InfoPage, Slot->RdPage,
                                  page, path);
    if (result == 0) return 0;
    return result == 255 ? FailWith(3023, 7) : 7;
}
