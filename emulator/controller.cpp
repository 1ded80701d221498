/*
 * Derives what the controller works with from its persistent state, and gives handlers their
 * common ways to answer. plugIn latches mode, sizes, information block and LUN split, and a
 * rewritten "INFO" page counts only from the next plug. The area a LUN shows is worked out at each
 * call from its layout and the present password or slot state, so opening or closing one needs no
 * new split.
 */
#include "emulator/controller.h"

#include <algorithm>
#include <cstring>

#include "device/byte_order.h"
#include "emulator/security_domain.h"

namespace emu {
namespace {

using namespace proto::info;

// The two constants differ: proto::info::kSignature is the offset in the page, proto::kSignature
// the bytes expected there.
bool hasSignature(const Page& page) {
    return std::memcmp(page.data() + proto::info::kSignature, proto::kSignature,
                       proto::kSignatureLength) == 0;
}

// The customer fields of a valid "INFO" page replace the controller's defaults.
void takeCustomerFields(Page& block, const Page& info) {
    std::memcpy(block.data(), info.data(), kFirmwareMajor);
    std::memcpy(block.data() + kInquiryProduct, info.data() + kInquiryProduct, 16);
    std::memcpy(block.data() + kInquiryVendor, info.data() + kInquiryVendor, 12);
    std::memcpy(block.data() + 204, info.data() + 204, 4);
}

PlugSettings settingsOf(const Page* info) {
    PlugSettings plug;
    if (!info || !hasSignature(*info)) return plug;
    plug.mode = (*info)[kMode];
    plug.publicSize = big32(info->data() + kPublicSize);
    // The hidden size counts only with the marker "TR" in the page; otherwise it keeps its
    // default, whatever bytes stand in the field.
    if ((*info)[kPreformatMarker] == 'T' && (*info)[kPreformatMarker + 1] == 'R')
        plug.hiddenSize = big32(info->data() + kHiddenSize);
    return plug;
}

}  // namespace

void Controller::plugIn() {
    const Page* info = state.page(proto::kPageInfo);
    plug = settingsOf(info);
    // A public size of zero means that the page gave none, so the configured size steps in.
    if (plug.publicSize == 0) plug.publicSize = state.configuredPublicSize;
    // Starts again from the stored block, so customer fields of an earlier plug do not linger. The
    // mode is written last and so overrides both sources.
    infoBlock = state.infoBlock;
    if (info && hasSignature(*info)) takeCustomerFields(infoBlock, *info);
    infoBlock[kDeviceMode] = plug.mode;
    state.isp.plugIn();
    // A plug closes an open password and the open slots. The change is only flagged here; the
    // Drive saves it.
    if (state.passwordState == proto::kPasswordOpen) {
        state.passwordState = proto::kPasswordClosed;
        stateChanged = true;
    }
    if (state.security.closeSlots()) stateChanged = true;
    session = DeviceSession{};
    // The domains must be in plug before splitLuns reads it. Building the LUNs anew also drops
    // their ejected flags and pending sense.
    plug.domains = recordLuns(state);
    luns.clear();
    for (const LunLayout& layout : splitLuns(plug, flashSectors())) luns.push_back({layout});
}

void Controller::resplit() {
    auto layouts = splitLuns(plug, flashSectors());
    // Only the layouts are replaced: ejected flags and pending sense survive, and the number of
    // LUNs stays as it was at the plug.
    for (size_t i = 0; i < luns.size() && i < layouts.size(); ++i) luns[i].layout = layouts[i];
}

uint64_t Controller::flashSectors() const { return std::min(state.formattedSectors(), image.sectors()); }

Area Controller::visibleArea(uint8_t lun) const { return shownArea(luns[lun].layout); }

// A LUN guarded by slot 0 splits its domain at the boundary the slot's value gives: the private
// part before it while the slot is open, the public part behind it otherwise.
Area Controller::shownArea(const LunLayout& l) const {
    switch (l.guard) {
    case LunGuard::kNone: break;
    case LunGuard::kDiskPassword: return state.passwordState == proto::kPasswordOpen ? l.privateArea : l.area;
    case LunGuard::kSlotZero: {
        const SecuritySlot& slot = state.security.slots[0];
        // With an area of 500 sectors from 1000 and a slot value of 200, the open slot shows 200
        // sectors from 1000, the closed one 300 from 1200. A value of 900 is cut to 500; uncut,
        // the subtraction for the public part would wrap around.
        const uint64_t boundary = std::min<uint64_t>(slot.value, l.area.sectors);
        return slot.open ? Area{l.area.start, boundary} : Area{l.area.start + boundary, l.area.sectors - boundary};
    }
    }
    return l.area;
}

std::vector<LunLayout> Controller::layoutsInForce() const {
    // Works on a copy, so that the settings latched at the plug stay in force for the drive's own
    // LUNs.
    PlugSettings inForce = plug;
    inForce.domains = recordLuns(state);
    return splitLuns(inForce, flashSectors());
}

void Controller::fail(const Request& r, Reply& reply, SenseCode code) {
    reply.status = kStatusCheckCondition;
    SenseData sense = makeSense(code);
    std::memcpy(reply.sense, sense.data(), sense.size());
    reply.senseLength = kSenseDataLength;
    // The sense is kept a second time for a later REQUEST SENSE on this LUN.
    if (r.lun < luns.size()) luns[r.lun].pendingSense = sense;
}

void Controller::sendIn(const Request& r, Reply& reply, const uint8_t* bytes, uint32_t count) {
    if (r.direction != plat::storage::kDataIn || !r.data) return;
    uint32_t n = std::min(count, r.length);
    std::memcpy(r.data, bytes, n);
    reply.transferred = n;
}

}  // namespace emu
