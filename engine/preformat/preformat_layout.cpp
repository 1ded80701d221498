// The program's own layout words, for a timing library without DoPreformat: per die the blocks
// the controller shall leave out of the main area, with the spare blocks the firmware keeps.
#include <cstdint>

#include "engine/preformat/preformat.h"
#include "engine/preformat/preformat_rd.h"

namespace {

using Word = uint16_t;

int64_t ceilDiv(int64_t x, int64_t d) { return (x + d - 1) / d; }
int64_t roundUp(int64_t x, int64_t m) { return ceilDiv(x, m) * m; }
// Spare blocks the firmware keeps per group of g blocks.
int64_t spare(int64_t x, int64_t g) { return 12 * ceilDiv(x, g); }
Word word(int64_t v) { return static_cast<Word>(v); }

constexpr int64_t kShareGroup = 1012;

struct Geometry {
    explicit Geometry(const TSlotData& slot) : rd(slot), maker(slot.FlashDetail.Maker) {
        u4 = rd.unitSectors();
        u6 = rd.blocksPerChip();
        p = u6 == 1040 ? 1024 : u6 == 520 ? 512 : u6;
        b35 = rd.interleave();
        n = rd.flashCount;
        for (uint32_t i = 0; i < n && rd.dieWord(i) != 0; ++i) weights[i] = rd.dieWord(i);
        for (uint32_t i = 0; i < n; ++i) emptyDie = emptyDie || rd.dieWord(i) == 0;
    }
    TPreformatRd rd;
    uint8_t maker;
    int64_t u4 = 0, u6 = 0, p = 0, b35 = 0;
    uint32_t n = 0;
    uint32_t weights[kMaxChipEnables] = {};
    bool emptyDie = false;
};

// Each die keeps roundup(base + size, U6) blocks less its share of the capacity and the
// share's spares; the last die takes what is left.
void shareByDies(const Geometry& g, int64_t capB, const int64_t* sizes, const int64_t* bases,
                 TPreformatLayout& layout) {
    auto remaining = static_cast<uint32_t>(capB);
    for (uint32_t i = 0; i < g.n; ++i) {
        const int64_t t = roundUp(bases[i] + sizes[i], g.u6);
        const uint32_t s = ProportionalShare(remaining, i, g.n - 1, g.weights);
        layout.L[i] = word(t - (s + spare(s, kShareGroup)));
        remaining -= s;
    }
}

void withoutMedium(const Geometry& g, int64_t capB, TPreformatLayout& layout) {
    const int64_t whole = g.u6 * g.rd.chips() * g.b35;
    if (g.n > 1 && !g.emptyDie) {
        const int64_t none[kMaxChipEnables] = {};
        int64_t sizes[kMaxChipEnables] = {};
        for (uint32_t i = 0; i < g.n; ++i) sizes[i] = g.rd.dieWord(i);
        shareByDies(g, capB, sizes, none, layout);
        return;
    }
    Word l0 = word(whole), l1 = 0;
    if (g.n == 2) {
        l1 = static_cast<Word>(l0 / 2);
        l0 = l1;
        const int64_t half = capB / 2;
        l1 = word(l1 - half - spare(half, g.p - 12));
        capB -= half;
    }
    layout.L[0] = word(l0 - capB - spare(capB, g.p - 12));
    layout.L[1] = l1;
}

// A die's blocks with their spares, rounded to whole chips of 520 or 1040 blocks.
int64_t dieRoom(const Geometry& g, int64_t base, int64_t blocks) {
    const Word room = word(base + blocks + spare(blocks, g.p - 12));
    return g.u6 == 520 || g.u6 == 1040 ? roundUp(room, g.u6) : room;
}

void withMedium(const Geometry& g, int64_t capB, TPreformatLayout& layout) {
    const int64_t d0 = g.rd.dieBlocks(0), d1 = g.rd.dieBlocks(1);
    if (g.n <= 1) {
        const int64_t c = capB / g.b35;
        layout.L[0] = word(d0 + spare(d0, g.p - 12) + g.rd.dieExtra(0) - c - spare(c, g.p - 12));
        return;
    }
    if (!g.emptyDie) {
        int64_t sizes[kMaxChipEnables] = {}, bases[kMaxChipEnables] = {};
        for (uint32_t i = 0; i < g.n; ++i) sizes[i] = g.rd.dieBlocks(i), bases[i] = g.rd.dieExtra(i);
        shareByDies(g, capB, sizes, bases, layout);
        return;
    }
    const int64_t x = capB * d1 / (d0 + d1);
    layout.L[1] = word(dieRoom(g, g.rd.dieExtra(1), d1) - x - spare(x, g.p - 12));
    capB -= x;
    layout.L[0] = word(dieRoom(g, g.rd.dieExtra(0), d0) - capB - spare(capB, g.p - 12));
}

void plain(const Geometry& g, int64_t capB, TPreformatLayout& layout) {
    const int64_t p = g.maker == 7 ? 512 : g.p;
    const int64_t w21 = g.rd.plainBlocks();
    const int64_t c = capB / g.b35;
    layout.L[0] = word(w21 + spare(w21, p - 12) + g.rd.dieExtra(0) - c - spare(c, p - 12));
}

// The divisors each rule uses must be there; a page without them gets no layout.
bool divisorsPresent(const Geometry& g, bool noMedium) {
    if (g.u4 == 0 || g.p <= 12 || g.n == 0) return false;
    if (!g.rd.diePath()) return g.b35 != 0;
    if (g.n > 1 && !g.emptyDie) return g.u6 != 0;
    if (noMedium) return true;
    return g.n > 1 ? g.rd.dieBlocks(0) + g.rd.dieBlocks(1) != 0 : g.b35 != 0;
}

}  // namespace

uint32_t ProportionalShare(uint32_t total, uint32_t first, uint32_t last, const uint32_t* weights) {
    uint32_t sum = 0;
    for (uint32_t i = first; i <= last; ++i) sum += weights[i];
    if (sum == 0) return 0;
    const float f = first == last ? 1.0f : static_cast<float>(weights[first]) / static_cast<float>(sum);
    return f > 0 ? static_cast<uint32_t>(static_cast<float>(total) * f) : 0;
}

void ComputePreformatLayout(const TSlotData& slot, uint32_t capacityMB, bool noMedium, TPreformatLayout& layout) {
    const Geometry g(slot);
    if (!divisorsPresent(g, noMedium)) return;
    const int64_t capB = ceilDiv(int64_t{capacityMB} * 2048, g.u4);
    if (!g.rd.diePath())
        plain(g, capB, layout);
    else if (noMedium)
        withoutMedium(g, capB, layout);
    else
        withMedium(g, capB, layout);
}
