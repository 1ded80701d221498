#include <cstring>

#include "device/byte_order.h"
#include "emulator/commands.h"

namespace emu {
namespace {

constexpr uint32_t kFlashPageLength = 528;

}  // namespace

void flashId(Controller& c, const Request& r, Reply& reply) {
    uint8_t data[proto::kFlashIdReplyLength] = {};
    std::memcpy(data, c.state.flashId.data(), c.state.flashId.size());
    Controller::sendIn(r, reply, data, sizeof data);
}

// Operation 1 (and the plain status query) report an idle controller, its code byte and the
// number of chip enables.
void directOperation(Controller& c, const Request& r, Reply& reply) {
    uint8_t data[proto::kDirectOpReplyLength] = {};
    data[1] = 0;
    data[6] = c.state.statusCodeByte;
    data[7] = c.state.chipEnables;
    Controller::sendIn(r, reply, data, sizeof data);
}

void led(Controller& c, const Request& r, Reply& reply) {
    if (r.cdb[2] != proto::kLedOn || std::memcmp(r.cdb + 8, proto::kLedText, 3) != 0)
        return c.fail(r, reply, kInvalidFieldInCdb);
    c.state.ledOn = true;
    c.stateChanged = true;
}

// [4] chip, [5..6] block (big-endian), [7..8] page (low byte first); with bit 0 of [9] an
// ID-block copy instead. Pages that no test placed carry no block marks: they read as zeros,
// spare bytes included.
void readFlashPage(Controller& c, const Request& r, Reply& reply) {
    if (r.cdb[9] & proto::isp::kReadPageIdBlock) return readIdBlockCopy(c, r, reply);
    static const uint8_t blank[kFlashPageLength] = {};
    const RawFlashPage* page = c.state.rawPages.find(r.cdb[4], big16(r.cdb + 5), little16(r.cdb + 7));
    Controller::sendIn(r, reply, page ? page->data() : blank, kFlashPageLength);
}

}  // namespace emu
