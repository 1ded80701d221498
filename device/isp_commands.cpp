/*
 * Wraps each in-system-programming command as a 16-byte vendor CDB and sends it to a drive letter.
 * The commands that change or query the ISP state go through sendAndSettle, which adds the pause,
 * while the page read goes straight to SendToLetter. No state is kept between calls, so the order
 * of commands is up to the caller.
 */
#include "device/isp_commands.h"

#include <cstring>

#include "device/command_send.h"
#include "device/protocol.h"
#include "platform/sys/clock.h"

namespace {

using namespace proto::isp;

constexpr uint32_t kSettleMs = 80;
constexpr uint32_t kStatusTimeoutSeconds = 5;

Cdb ispCdb(uint8_t sub) { return Cdb(kCdb16).set(0, proto::kOpVendor).set(1, sub); }

int sendAndSettle(uint8_t letter, const Cdb& cdb, int direction, uint32_t length, void* buffer,
                  uint32_t timeoutSeconds = kDefaultTimeoutSeconds) {
    // The result is held over the pause, which follows a failed command as well as a good one.
    int result = SendToLetter(letter, cdb, direction, length, buffer, timeoutSeconds);
    plat::sleepMs(kSettleMs);
    return result;
}

}  // namespace

int NT_JmpISP(uint8_t letter) {
    return sendAndSettle(letter, ispCdb(kSubJump).set(4, kSelect), kDataIn, 0, nullptr);
}

int NT_SwitchMode(uint8_t letter, uint8_t mode) {
    return sendAndSettle(letter, ispCdb(kSubSwitchMode).set(2, mode), kDataIn, 0, nullptr);
}

int NT_GetISPStatus(uint8_t letter, uint32_t* status) {
    if (status == nullptr) return kResultRefused;
    *status = 0;
    // Zeroed so that a command that delivers no data reports status 0 instead of leftover stack
    // bytes.
    uint8_t reply[kStatusLength] = {};
    int result = sendAndSettle(letter, ispCdb(kSubStatus).set(4, kSelect), kDataIn, sizeof reply,
                               reply, kStatusTimeoutSeconds);
    *status = reply[0];
    return result;
}

int NT_ISPProgramBlock(uint8_t letter, uint16_t sector, uint16_t count, uint8_t type, int pass,
                       uint8_t* buffer) {
    Cdb cdb = ispCdb(pass == 0 ? kSubProgramPass0 : kSubProgramPass1).set(2, type);
    // Sector and count are counted in 512-byte sectors; a count of 128 gives a transfer of 65536
    // bytes, which no longer fits in 16 bits.
    cdb.big16(3, sector).big16(7, count);
    const int direction = (type & kTypeReadBack) ? kDataIn : kDataOut;
    return sendAndSettle(letter, cdb, direction, uint32_t{count} * proto::kSectorSize, buffer);
}

int NT_ISPWritePage(uint8_t letter, const uint8_t* page, uint8_t b3, uint8_t b4, uint8_t b5,
                    uint8_t b6) {
    Cdb cdb = ispCdb(kSubWritePage).set(3, b3).set(4, b4).set(5, b5).set(6, b6);
    // The mask drops the sign, so -1 comes back as 255: callers can test for non-zero but not for
    // negative. The cast only satisfies the shared data pointer, as the transfer is outgoing.
    return sendAndSettle(letter, cdb, kDataOut, kIdBlockDataLength, const_cast<uint8_t*>(page)) & 0xFF;
}

int NT_ISPReadPage(uint8_t letter, uint8_t* buffer, uint8_t b7, uint8_t b8, uint8_t flags,
                   uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6) {
    // The buffer must have room for the length that flags selects, because the clearing below
    // already writes all of it.
    const uint32_t length = (flags & kReadPageIdBlock) ? kIdBlockLength : kIdBlockDataLength;
    // Keeps a failed or short read from leaving an earlier copy's bytes to be taken for this one.
    if (buffer != nullptr) std::memset(buffer, 0, length);
    Cdb cdb = ispCdb(proto::kSubReadPage).set(3, b3).set(4, b4).set(5, b5).set(6, b6);
    cdb.set(7, b7).set(8, b8).set(9, flags);
    return SendToLetter(letter, cdb, kDataIn, length, buffer) & 0xFF;
}
