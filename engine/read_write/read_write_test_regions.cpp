#include <algorithm>
#include <cstdint>
#include <limits>

#include "device/protocol.h"
#include "engine/read_write/read_write_test.h"

namespace {

constexpr uint32_t kHeadTailLength = 1024;
constexpr uint32_t kDieRegionLength = 2048;
constexpr uint32_t kRdPageBytes = 512;

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }

// The region of `length` sectors that ends at `end`; nothing when end does not fit a sector
// number.
void addEndingAt(std::vector<TTestRegion>& regions, uint64_t end, uint32_t length) {
    if (end == 0 || end > std::numeric_limits<uint32_t>::max()) return;
    const uint64_t first = end > length ? end - length : 0;
    regions.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(end)});
}

// The builders give their regions in ascending order, so sorting keeps the test order.
std::vector<TTestRegion> joined(std::vector<TTestRegion> regions) {
    std::sort(regions.begin(), regions.end(), [](const TTestRegion& a, const TTestRegion& b) { return a.First < b.First; });
    std::vector<TTestRegion> out;
    for (const TTestRegion& r : regions) {
        if (!out.empty() && r.First < out.back().End)
            out.back().End = std::max(out.back().End, r.End);
        else
            out.push_back(r);
    }
    return out;
}

// Good blocks of die k: dies 0 and 1 have their own fields, the later ones one word each.
uint32_t dieBlocks(const uint8_t* rd, uint32_t k) {
    if (k == 0) return le16(rd + proto::rd::kDie0Blocks);
    if (k == 1) return le16(rd + proto::rd::kDie1Blocks);
    return le16(rd + 36 + 4 * k);
}

}  // namespace

std::vector<TTestRegion> HeadTailRegions(uint32_t capacity) {
    std::vector<TTestRegion> regions{{0, kHeadTailLength}};
    addEndingAt(regions, capacity, kHeadTailLength);
    return joined(regions);
}

std::vector<TTestRegion> DieBoundaryRegions(const TSlotData& slot) {
    const uint8_t* rd = slot.RdPage;
    const uint64_t unit = le16(rd + proto::rd::kUnitSectors);
    std::vector<TTestRegion> regions{{0, kDieRegionLength}};
    const uint8_t layout = rd[proto::rd::kLayout];
    if (layout == 0xAD || layout == 0xDD) {
        uint64_t blocks = 0;
        // The per-die words end with the page: a die count from the device never reads past it.
        for (uint32_t k = 0; k < slot.FlashDetail.RdByte35 && 36 + 4 * k + 1 < kRdPageBytes; ++k) {
            blocks += dieBlocks(rd, k);
            addEndingAt(regions, blocks * unit, kDieRegionLength);
        }
    } else {
        const uint64_t perChipEnable = le16(rd + proto::rd::kBlocksPerCe) * unit;
        addEndingAt(regions, perChipEnable, kDieRegionLength);
        for (uint32_t j = 2; j <= rd[proto::rd::kInterleave]; ++j)
            addEndingAt(regions, j * perChipEnable, kDieRegionLength);
    }
    return joined(regions);
}

std::vector<TTestRegion> RegionsInLun(const std::vector<TTestRegion>& flashRegions, uint32_t lunStart,
                                      uint32_t capacity) {
    std::vector<TTestRegion> regions{{0, kDieRegionLength}};
    const uint64_t lunEnd = uint64_t{lunStart} + capacity;
    for (const TTestRegion& r : flashRegions)
        if (r.First >= lunStart && r.End <= lunEnd) regions.push_back({r.First - lunStart, r.End - lunStart});
    return joined(regions);
}
