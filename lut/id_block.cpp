#include <cstring>
#include <type_traits>

#include "lut/export.h"
#include "lut/flash_parts.h"
#include "lut/quartz_lut.h"

// The stand-in page: the mark the burner checks, then the maker, the flash ID, the three
// information bytes and the controller code; the copy count and its flags (496-498) are the
// caller's; the spare bytes are erased (0xFF). Only parts of the table get a page.
QUARTZ_LUT_EXPORT int32_t DllGetIDBlock(uint8_t maker, const uint8_t* flashId, const uint8_t* infoBytes,
                                        uint16_t controllerCode, uint8_t* out) {
    if (flashId == nullptr || infoBytes == nullptr || out == nullptr) return 1;
    if (quartz::findPartAnyForm(maker, flashId) == nullptr) return 2;
    std::memset(out, 0, 512);
    std::memset(out + 512, 0xFF, QUARTZ_LUT_ID_BLOCK_SIZE - 512);
    std::memcpy(out, "TxNanFId", 8);
    out[8] = maker;
    std::memcpy(out + 9, flashId, 8);
    std::memcpy(out + 17, infoBytes, 3);
    out[20] = static_cast<uint8_t>(controllerCode);
    out[21] = static_cast<uint8_t>(controllerCode >> 8);
    return 0;
}

static_assert(std::is_same_v<decltype(&DllGetIDBlock), DllGetIDBlockFunction>);
