#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "lut/export.h"
#include "lut/parameter_file.h"
#include "lut/quartz_lut.h"

namespace {

uint32_t little16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Spare blocks the firmware keeps per group of data blocks.
int64_t spare(int64_t blocks, int64_t group) { return group > 0 ? 12 * ((blocks + group - 1) / group) : 0; }

// The capacity the drive is formatted for: the parameter file's [Configuration] "Preformat Target
// Capacity" when it names one, which the program checks the formatted drive against, else the
// capacity class the program passes.
uint32_t formattedCapacityMB(const char* parameterFilePath, uint32_t targetCapacityMB) {
    const uint32_t configured = ConfiguredPreformatCapacityMB(parameterFilePath);
    return configured != 0 ? configured : targetCapacityMB;
}

}  // namespace

// The stand-in layout: word 0 is the number of blocks the controller shall leave out of its main
// area, so that the blocks left hold the target capacity (the parameter file's, or else the class
// the program passes): the flash's blocks with their spares and extra blocks, less the target's
// blocks with theirs ("RD" page: unit at 4-5, blocks per chip at 6-7, blocks per chip enable at
// 21-22, the larger of the two counting the flash's blocks, extra blocks at 31-32, interleave at
// 35). A target at or above the flash's size gives 0 (the whole flash), and so does a target of 0,
// which the program sends when the flash fits no capacity class (a drive formatted before). Words
// 2-4, which the controller does not read, carry the flash count, the target's blocks per flash
// and the geometry tag; the rest stay 0. A page without a unit size or a flash count outside 1-16
// leaves the layout zero. ErrCode and AltResultColours are left as they are.
QUARTZ_LUT_EXPORT int32_t DoPreformat(uint8_t, uint16_t, const uint8_t* rdPage, const uint8_t* infoPage,
                                      uint32_t*, uint32_t, uint32_t flashCount, uint32_t, uint32_t,
                                      uint32_t, uint32_t, const char* parameterFilePath, uint32_t targetCapacityMB,
                                      uint16_t* errCode, uint16_t, uint32_t geometryTag, uint16_t* layout,
                                      uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*) {
    if (rdPage == nullptr || infoPage == nullptr || errCode == nullptr || layout == nullptr) return 1;
    const uint32_t unitSectors = little16(rdPage + 4);
    if (unitSectors == 0 || flashCount == 0 || flashCount > 16) return 2;
    const int64_t blocksPerChip = little16(rdPage + 6);
    int64_t perChip = blocksPerChip;
    if (perChip == 1040) perChip = 1024;
    if (perChip == 520) perChip = 512;
    const int64_t group = perChip - 12;
    const int64_t interleave = rdPage[35] == 0 || rdPage[35] == 0xFF ? 1 : rdPage[35];
    // A drive formatted before keeps its main area's size at 21-22; the controller counts word 0
    // from the flash's own blocks, which the blocks per chip still give.
    const int64_t physical = std::max<int64_t>(little16(rdPage + 21), blocksPerChip);
    const int64_t capacityMB = formattedCapacityMB(parameterFilePath, targetCapacityMB);
    const int64_t target = (capacityMB * 2048 + unitSectors - 1) / unitSectors / interleave;
    const int64_t left = physical + spare(physical, group) + little16(rdPage + 31) - target - spare(target, group);
    for (int i = 0; i < 16; ++i) layout[i] = 0;
    layout[0] = static_cast<uint16_t>(target > 0 && left > 0 && left <= 0xFFFF ? left : 0);
    layout[2] = static_cast<uint16_t>(flashCount);
    layout[3] = static_cast<uint16_t>(target * interleave / flashCount);
    layout[4] = static_cast<uint16_t>(geometryTag);
    return 0;
}

static_assert(std::is_same_v<decltype(&DoPreformat), DoPreformatFunction>);
