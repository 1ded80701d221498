#include "emulator/security_domain.h"

#include <cstring>

#include "device/byte_order.h"

namespace emu {
namespace {

namespace rec = proto::record;

constexpr uint8_t kNoHiddenDomain = 0xFF;

Page defaultRecord(const DriveState& state) {
    Page record{};
    std::memset(record.data() + rec::kHiddenIndex, kNoHiddenDomain, 3);
    record[rec::kMarker] = rec::kMarkerValue;
    const Page* rd = state.page(proto::kPageRd);
    const uint16_t unit = rd ? little16(rd->data() + proto::rd::kUnitSectors) : 0;
    putBig32(record.data() + rec::kTotalSectors, static_cast<uint32_t>(state.physicalSectors()));
    putBig16(record.data() + rec::kUnitSectors, unit);
    std::memcpy(record.data() + rec::kSignature, rec::kSignatureBytes, sizeof rec::kSignatureBytes);
    return record;
}

const uint8_t* recordInForce(const DriveState& state) {
    const Page* page = state.page(proto::kPageIf2r);
    return page ? page->data() : nullptr;
}

}  // namespace

void makeDomainDrive(DriveState& state) {
    state.infoBlock[proto::info::kFlashCountCode] = proto::sec::kDomainFamilyCode;
    const Page record = defaultRecord(state);
    state.pages[proto::kPageIf2r] = record;
    state.pages[proto::kPageIf2f] = record;
}

bool isDomainDrive(const DriveState& state) {
    return state.infoBlock[proto::info::kFlashCountCode] == proto::sec::kDomainFamilyCode;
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

}  // namespace emu
