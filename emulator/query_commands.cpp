#include <cstring>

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

// The flash carries no block marks: every raw page with its spare bytes reads as zeros.
void readFlashPage(Controller&, const Request& r, Reply& reply) {
    static const uint8_t page[kFlashPageLength] = {};
    Controller::sendIn(r, reply, page, sizeof page);
}

}  // namespace emu
