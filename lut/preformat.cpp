#include <type_traits>

#include "lut/export.h"
#include "lut/quartz_lut.h"

// The stand-in layout: the target capacity in flash units (two words, low first), the flash
// count, the units per flash and the geometry tag. A page without a unit size or a flash count
// outside 1-16 leaves the layout zero. ErrCode and AltResultColours are left as they are.
QUARTZ_LUT_EXPORT int32_t DoPreformat(uint8_t, uint16_t, const uint8_t* rdPage, const uint8_t* infoPage,
                                      uint32_t*, uint32_t, uint32_t flashCount, uint32_t, uint32_t,
                                      uint32_t, uint32_t, const char*, uint32_t targetCapacityMB,
                                      uint16_t* errCode, uint16_t, uint32_t geometryTag, uint16_t* layout,
                                      uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*) {
    if (rdPage == nullptr || infoPage == nullptr || errCode == nullptr || layout == nullptr) return 1;
    const uint32_t unitSectors = rdPage[4] | (rdPage[5] << 8);
    if (unitSectors == 0 || flashCount == 0 || flashCount > 16) return 2;
    const uint64_t units = uint64_t{targetCapacityMB} * 2048 / unitSectors;
    layout[0] = static_cast<uint16_t>(units);
    layout[1] = static_cast<uint16_t>(units >> 16);
    layout[2] = static_cast<uint16_t>(flashCount);
    layout[3] = static_cast<uint16_t>(units / flashCount);
    layout[4] = static_cast<uint16_t>(geometryTag);
    return 0;
}

static_assert(std::is_same_v<decltype(&DoPreformat), DoPreformatFunction>);
