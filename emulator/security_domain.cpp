/*
 * Builds, stores and reads the configuration record that gives a domain drive its LUNs, retry
 * count and hidden request sectors. A record from the host or the default one is first laid out in
 * a zeroed page, then fillDeviceFields writes the device's own fields over it, and the result goes
 * into the "IF2R" page. The readers fetch that page through recordInForce and fall back to zero or
 * an empty list without it. The device fields are computed from the formatted size and the "RD"
 * page at that moment, so a caller that changes those must do so before it stores a record.
 */
#include "emulator/security_domain.h"

#include <array>
#include <cstring>
#include <optional>

#include "device/byte_order.h"

namespace emu {
namespace {

namespace rec = proto::record;

constexpr uint8_t kNoHiddenDomain = 0xFF;

bool isDomain(uint8_t kind) { return kind == rec::kKindHidden || kind == rec::kKindRemovable || kind == rec::kKindCdRom; }

// Starts and sizes are two parallel arrays of big-endian 32-bit values: domain 2 is read 8 bytes
// into each. The index is not checked, so callers must keep it below kDomainCount.
Area domainArea(const uint8_t* record, uint32_t domain) {
    return {big32(record + rec::kDomainStarts + 4 * domain), big32(record + rec::kDomainSizes + 4 * domain)};
}

// The fields the device fills in: the area it gives each domain on the flash, the flash's size
// and unit, the signature.
void fillDeviceFields(Page& record, const DriveState& state) {
    const uint64_t flash = state.formattedSectors();
    for (uint32_t i = 0; i < rec::kDomainCount; ++i) {
        // Kinds, starts and sizes must already be in the record, because the device's areas derive
        // from them. An entry of no known kind gets start 0 and size 0.
        const Area area = isDomain(record[rec::kDomainKinds + i]) ? clipped(domainArea(record.data(), i), flash) : Area{};
        putBig32(record.data() + rec::kDeviceSizes + 4 * i, static_cast<uint32_t>(area.sectors));
        putBig32(record.data() + rec::kDeviceStarts + 4 * i, static_cast<uint32_t>(area.start));
    }
    const Page* rd = state.page(proto::kPageRd);
    putBig32(record.data() + rec::kTotalSectors, static_cast<uint32_t>(flash));
    // The "RD" page stores this word low byte first and the record high byte first, so bytes 00 02
    // become 02 00. Without an "RD" page the unit is 0.
    putBig16(record.data() + rec::kUnitSectors, rd ? little16(rd->data() + proto::rd::kUnitSectors) : 0);
    std::memcpy(record.data() + rec::kSignature, rec::kSignatureBytes, sizeof rec::kSignatureBytes);
}

Page defaultRecord(const DriveState& state) {
    Page record{};
    std::memset(record.data() + rec::kHiddenIndex, kNoHiddenDomain, 3);
    record[rec::kMarker] = rec::kMarkerValue;
    fillDeviceFields(record, state);
    return record;
}

// The pointer leads into the stored page, so it must not be kept across a change to that page.
const uint8_t* recordInForce(const DriveState& state) {
    const Page* page = state.page(proto::kPageIf2r);
    return page ? page->data() : nullptr;
}

}  // namespace

void makeDomainDrive(DriveState& state) {
    state.infoBlock[proto::info::kFlashCountCode] = proto::sec::kDomainFamilyCode;
    resetSecurityArea(state);
}

void resetSecurityArea(DriveState& state) {
    const Page record = defaultRecord(state);
    state.pages[proto::kPageIf2r] = record;
    state.pages[proto::kPageIf2f] = record;
    state.security = SecurityState{};
}

bool isDomainDrive(const DriveState& state) {
    return state.infoBlock[proto::info::kFlashCountCode] == proto::sec::kDomainFamilyCode;
}

void takeRecord(DriveState& state, const uint8_t* written) {
    Page record{};
    // The source must hold at least kTakenLength bytes; the rest of the page stays zero. The
    // device fields are filled after the copy, so whatever the host sent in them is overwritten.
    std::memcpy(record.data(), written, rec::kTakenLength);
    fillDeviceFields(record, state);
    state.pages[proto::kPageIf2r] = record;
}

uint16_t hiddenRequestSectors(const DriveState& state) {
    const uint8_t* record = recordInForce(state);
    return record ? big16(record + rec::kHiddenRequestSectors) : 0;
}

uint32_t recordRetries(const DriveState& state) {
    const uint8_t* record = recordInForce(state);
    return record ? big32(record + rec::kNumberRetries) : 0;
}

uint32_t recordDomainSize(const DriveState& state, int domain) {
    const uint8_t* record = recordInForce(state);
    return record ? big32(record + rec::kDomainSizes + 4 * domain) : 0;
}

// A LUN number outside the record's eight, or one a domain before already took, gives no LUN.
std::vector<DomainLun> recordLuns(const DriveState& state) {
    const uint8_t* record = isDomainDrive(state) ? recordInForce(state) : nullptr;
    if (!record) return {};
    std::array<std::optional<DomainLun>, rec::kDomainCount> byLun{};
    for (uint32_t i = 0; i < rec::kDomainCount; ++i) {
        const uint8_t kind = record[rec::kDomainKinds + i], lun = record[rec::kLunNumbers + i];
        // The first domain to claim a number keeps it. With LUN numbers 1, 0, 1 for three
        // removable domains, domain 1 becomes LUN 0, domain 0 becomes LUN 1 and domain 2 is
        // dropped. The range test must precede the byLun access.
        if ((kind != rec::kKindRemovable && kind != rec::kKindCdRom) || lun >= byLun.size() || byLun[lun]) continue;
        byLun[lun] = DomainLun{kind == rec::kKindCdRom ? LunKind::kCdRom : LunKind::kRemovable, domainArea(record, i)};
    }
    std::vector<DomainLun> luns;
    // Gaps close up here: domains numbered 0 and 3 give a list of two, so a position in the list
    // need not equal the number in the record.
    for (const auto& domain : byLun)
        if (domain) luns.push_back(*domain);
    return luns;
}

}  // namespace emu
