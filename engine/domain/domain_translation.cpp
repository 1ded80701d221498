/*
 * Computes a configuration record from a layout in one pass plus a correction. The pass gives each
 * domain its start, size and LUN while a running position is checked against the capacity; a
 * domain without a size counts as empty there. Afterwards that domain receives what is left and
 * the starts behind it move up. The record stays in host order, so it needs SwapConfigRecord
 * before it goes to the device.
 */
#include "engine/domain/domain_translation.h"

#include <cstdio>
#include <cstring>

#include "device/protocol.h"
#include "platform/fs/fs.h"

namespace {

// Works in 64 bits, so a request near 2^32 does not wrap. With unit 64, 100 becomes 163 / 64 * 64
// = 128. The unit must not be 0.
uint64_t roundUp(uint64_t sectors, uint64_t unit) { return (sectors + unit - 1) / unit * unit; }
uint64_t roundDown(uint64_t sectors, uint64_t unit) { return sectors / unit * unit; }

// Replaces the file on each call. Its failure becomes the translation's result, although the
// record is complete by then.
int writeDebugFile(const TMatTable& record) {
    std::FILE* file = std::fopen(plat::fs::hostPath(".\\DBG_DevTranslateU3Cfg2MatTable_Mat.dat").c_str(), "wb+");
    if (!file) return 240;
    const size_t stored = std::fwrite(&record, sizeof record, 1, file);
    std::fclose(file);
    return stored == 1 ? 0 : 241;
}

}  // namespace

// Result 1 leaves *record untouched; the later failures leave it zeroed or partly filled, so use
// it only after 0.
int DevTranslateU3Cfg2MatTable(const TDomainDevice& device, TDomainLayout layout, TMatTable* record,
                               uint8_t securityFlags, uint8_t retries) {
    if (layout.DomainCount == 0) return 1;
    TMatTable& r = *record;
    std::memset(&r, 0, sizeof r);
    const uint64_t capacity = device.DeviceCapacity;
    const uint64_t unit = device.UnitSectors;
    if (unit == 0) return 5;
    const int count = layout.DomainCount < 8 ? layout.DomainCount : 8;

    // Positions are summed in 64 bits: a size near 2^32 must fail the capacity check, not wrap.
    uint64_t pos = 0;
    uint64_t lastHiddenSize = 0;
    int rest = -1;
    uint8_t lun = 0;
    bool hidden = false;
    for (int i = 0; i < count; ++i) {
        const uint32_t requested = layout.DomainSectors[i];
        const uint8_t kind = layout.DomainKinds[i];
        uint64_t size = roundUp(requested, unit);
        if (requested == 0) {
            if (kind == kDomainHidden || kind == kDomainCdrom) return 3;
            if (rest >= 0) return 4;
            rest = i;
        }
        r.DomainIds[i] = layout.DomainIds[i];
        r.DomainKinds[i] = kind;
        r.LunNumbers[i] = lun;
        if (kind != kDomainHidden) {
            // LUN numbers run over the visible domains alone. Hidden, removable, CD-ROM give
            // LunNumbers 0xFF, 0, 1 and LunMap 1, 2.
            r.LunMap[lun] = static_cast<uint8_t>(lun + 1);
            ++lun;
        } else {
            r.LunNumbers[i] = kNoDomainIndex;
            // Replaces the plain rounding above. For 1000 sectors and unit 64: 2 * 1000 + 32 =
            // 2032, rounded up to 2048.
            size = roundUp(2 * uint64_t{requested} + kHiddenHeaderSectors, unit);
            lastHiddenSize = size;
            if (!hidden) {
                hidden = true;
                r.HiddenIndex = r.HiddenIndexCopy = static_cast<uint8_t>(i);
                r.HiddenIndexPlusOne = static_cast<uint8_t>(i + 1);
                r.HiddenRequestSectors = static_cast<uint16_t>(requested);
            }
        }
        r.DomainOptions[i] = layout.Trailer[i];
        r.DomainStarts[i] = static_cast<uint32_t>(pos);
        r.DomainSizes[i] = static_cast<uint32_t>(size);
        pos += size;
        if (pos > capacity) return 5;
    }

    if (rest >= 0) {
        // The check in the loop keeps pos at or below capacity, so this cannot go negative. With
        // capacity 10000, unit 64 and 1536 sectors placed, 8464 are left and 8448 are given out;
        // the other 16 end up in FreeSectors.
        const uint64_t restSize = roundDown(capacity - pos, unit);
        r.DomainSizes[rest] = static_cast<uint32_t>(restSize);
        pos += restSize;
        for (int i = rest + 1; i < count; ++i) r.DomainStarts[i] += static_cast<uint32_t>(restSize);
    }
    r.LunCountPlusOne = static_cast<uint8_t>(lun + 1);
    r.LunCount = lun;
    r.FreeSectors = static_cast<uint32_t>(capacity - pos);
    r.UsedSectors = static_cast<uint32_t>(pos);
    if (hidden) {
        r.OuterSectors = static_cast<uint32_t>(capacity - lastHiddenSize);
    } else {
        r.OuterSectors = 0;
        // 0 is a valid domain index, so the zeroed fields would name the first domain as hidden.
        r.HiddenIndex = r.HiddenIndexCopy = r.HiddenIndexPlusOne = kNoDomainIndex;
        r.HiddenRequestSectors = 0;
    }
    r.Marker = proto::domain::kConfigMarker;
    r.NumberRetries = retries;
    r.LayoutFlags = layout.Lead;
    r.SecurityFlags = securityFlags;
    r.Signature = device.ConfigSignature;
    return device.DebugFlag ? writeDebugFile(r) : 0;
}
