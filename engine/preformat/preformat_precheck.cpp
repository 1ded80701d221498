// What the preformat reads before it changes anything: the pages and the flash details.
#include <cstring>

#include "records/globals.h"
#include "device/controller_codes.h"
#include "device/flash_detail.h"
#include "device/info_pages.h"
#include "device/protocol.h"
#include "engine/preformat/preformat.h"
#include "platform/ini/ini.h"

namespace {

int failWith(uint16_t* errOut, uint16_t code, int result) {
    *errOut = code;
    return result;
}

}  // namespace

int PreformatPrecheck(uint8_t, uint8_t letter, TSlotData* slot, uint16_t* errOut) {
    if (!errOut) return 1;
    if (!slot) return failWith(errOut, 3003, 1);
    uint8_t page[1024] = {};
    // With the flash test on, the "RD" page it left in the slot is used.
    if (plat::ini::readInt(ParameterData.ParameterFilePath, "NAND Test", "MLC Test Enable", 0) == 0) {
        if (NT_ReadInfoBlock(letter, proto::kPageRd, page) != 0) return failWith(errOut, 3035, 2);
        if (page[0] != proto::rd::kRdValid) return failWith(errOut, 3035, 3);
        std::memcpy(slot->RdPage, page, 512);
    }
    if (NT_ReadInfoBlock(letter, nullptr, page) != 0) return failWith(errOut, 3033, 4);
    std::memcpy(slot->InfoPage, page, 512);
    if (slot->InfoPage[proto::info::kControllerType] != proto::info::kControllerTypeMain)
        return failWith(errOut, 3020, 7);
    slot->IcId = ControllerCodeK461;
    if (slot->InfoPage[proto::info::kUsbPort] == 0x11) return failWith(errOut, 3021, 8);
    if (getFlashDetails(letter, &slot->FlashDetail) != 0) return failWith(errOut, 3173, 9);
    return 0;
}
