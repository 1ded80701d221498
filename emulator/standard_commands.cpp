/*
 * Answers the basic SCSI commands for one LUN: identity, readiness, sense, mode header, capacity
 * and eject. A handler that returns data fills a buffer and passes it to Controller::sendIn, cut
 * to the length the host's command block allows where the command has such a field. State carries
 * over between commands in the LUN's entry: requestSense consumes its pending sense, and an eject
 * marks it for the controller to act on.
 */
#include <algorithm>
#include <cstring>

#include "device/byte_order.h"
#include "emulator/commands.h"
#include "emulator/format_readiness.h"

namespace emu {
namespace {

using namespace proto::info;

constexpr uint32_t kInquiryLength = 44;
constexpr uint32_t kModeHeaderLength = 8;

// True means the request has already been failed, so the caller must add nothing more to the
// reply.
bool noMedium(Controller& c, const Request& r, Reply& reply) {
    if (c.visibleArea(r.lun).sectors != 0) return false;
    c.fail(r, reply, kMediumNotPresent);
    return true;
}

}  // namespace

void inquiry(Controller& c, const Request& r, Reply& reply) {
    uint8_t data[kInquiryLength] = {};
    bool cd = c.luns[r.lun].layout.kind == LunKind::kCdRom;
    data[0] = cd ? plat::storage::kPeripheralCdRom : plat::storage::kPeripheralDisk;
    data[1] = 0x80;   // removable medium
    data[2] = 0x02;
    data[3] = 0x02;
    // Counts the bytes after this one: 44 - 5 = 39. It stays 39 even when the host asks for less.
    data[4] = kInquiryLength - 5;
    std::memcpy(data + 8, c.infoBlock.data() + kInquiryVendor, 8);
    std::memcpy(data + 16, c.infoBlock.data() + kInquiryProduct, 16);
    std::memcpy(data + 32, c.infoBlock.data() + kInquiryRevision, 4);
    std::memcpy(data + 36, c.state.inquirySignature.data(), 8);
    Controller::sendIn(r, reply, data, std::min<uint32_t>(kInquiryLength, r.cdb[4]));
}

void testUnitReady(Controller& c, const Request& r, Reply& reply) {
    // The order matters: the medium is looked at only once stillComingBack has not claimed the
    // reply.
    if (!stillComingBack(c, r, reply)) noMedium(c, r, reply);
}

void requestSense(Controller& c, const Request& r, Reply& reply) {
    SenseData& pending = c.luns[r.lun].pendingSense;
    if (pending[0] == 0) pending = makeSense(kNoSense);
    Controller::sendIn(r, reply, pending.data(), std::min<uint32_t>(kSenseDataLength, r.cdb[4]));
    // Cleared only after sending, because pending is a reference to the stored sense; a second
    // request then gets kNoSense.
    pending = SenseData{};
}

void modeSense10(Controller& c, const Request& r, Reply& reply) {
    uint8_t header[kModeHeaderLength] = {};
    // The length leaves out its own two bytes: 8 - 2 = 6, with the high byte left at 0.
    header[1] = kModeHeaderLength - 2;
    header[3] = c.state.writeProtect ? proto::kWriteProtectBit : 0;
    Controller::sendIn(r, reply, header, std::min<uint32_t>(kModeHeaderLength, big16(r.cdb + 7)));
}

void readCapacity10(Controller& c, const Request& r, Reply& reply) {
    uint32_t block = blockLength(c.luns[r.lun].layout.kind);
    uint64_t blocks = c.visibleArea(r.lun).sectors * proto::kSectorSize / block;
    // Must come before blocks - 1, which would wrap for an empty LUN.
    if (blocks == 0) return c.fail(r, reply, kMediumNotPresent);
    uint8_t data[8];
    // The host expects the last block's address, not the count: 1000 blocks are reported as 999.
    putBig32(data, static_cast<uint32_t>(blocks - 1));
    putBig32(data + 4, block);
    Controller::sendIn(r, reply, data, sizeof data);
}

// Eject (load/eject bit set, start bit clear) takes the LUN's medium away: its letter vanishes
// until the drive is plugged in again.
void startStopUnit(Controller& c, const Request& r, Reply&) {
    bool loadEject = r.cdb[4] & 0x02, start = r.cdb[4] & 0x01;
    if (!loadEject || start) return;
    c.luns[r.lun].ejected = true;
    c.presenceChanged = true;
}

}  // namespace emu
