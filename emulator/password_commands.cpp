#include <cstring>
#include <string>

#include "device/byte_order.h"
#include "emulator/commands.h"

namespace emu {
namespace {

constexpr uint8_t kVendor0DSelect = 0x01;

std::string recordText(const uint8_t* at) {
    const char* p = reinterpret_cast<const char*>(at);
    return std::string(p, strnlen(p, proto::kPasswordMaxLength));
}

void answerStatus(Controller& c, const Request& r, Reply& reply) {
    uint8_t data[proto::kDiskStatusReplyLength] = {};
    data[0] = c.state.passwordState;
    Controller::sendIn(r, reply, data, sizeof data);
}

// Operation 1 forgets a password whose private area is not open; operation 2 stores the size
// of the public area that secure modes show when the "INFO" page gives none.
void diskStatusOperation(Controller& c, const Request& r, Reply& reply) {
    switch (r.cdb[5]) {
    case proto::kDiskStatusRead:
        break;
    case proto::kDiskStatusClearUnopened:
        if (c.state.passwordState == proto::kPasswordClosed) {
            c.state.passwordState = proto::kPasswordNone;
            c.state.password.clear();
            c.stateChanged = true;
        }
        break;
    case proto::kDiskStatusConfigureSize:
        if (c.state.passwordState == proto::kPasswordOpen) return c.fail(r, reply, kInvalidFieldInCdb);
        c.state.configuredPublicSize = little32(r.cdb + 6);
        c.stateChanged = true;
        break;
    default:
        return c.fail(r, reply, kInvalidFieldInCdb);
    }
    answerStatus(c, r, reply);
}

}  // namespace

void diskStatus(Controller& c, const Request& r, Reply& reply) {
    if (r.cdb[4] == proto::kDiskStatusSelect) return diskStatusOperation(c, r, reply);
    if (r.cdb[5] == kVendor0DSelect && r.cdb[10] == proto::kVendor0DGuard) {
        static const uint8_t zeros[proto::kDiskStatusReplyLength] = {};
        return Controller::sendIn(r, reply, zeros, sizeof zeros);
    }
    c.fail(r, reply, kInvalidFieldInCdb);
}

// The record holds the current password at 0 and the new one at 16. Without a password the
// new one is set; with one, the current one must match: an empty new one clears it, another
// replaces it. Setting a password opens the private area.
void setPassword(Controller& c, const Request& r, Reply& reply) {
    if (r.cdb[2] != proto::kPasswordOperationChange || big16(r.cdb + 3) != proto::kPasswordConfirm)
        return c.fail(r, reply, kInvalidFieldInCdb);
    if (r.direction != plat::storage::kDataOut || !r.data || r.length < proto::kPasswordRecordLength)
        return c.fail(r, reply, kInvalidFieldInCdb);
    std::string current = recordText(r.data + proto::kPasswordCurrentOffset);
    std::string next = recordText(r.data + proto::kPasswordNewOffset);
    bool hasPassword = c.state.passwordState != proto::kPasswordNone;
    if ((hasPassword && current != c.state.password) || (!hasPassword && next.empty()))
        return c.fail(r, reply, kInvalidFieldInParameters);
    c.state.password = next;
    c.state.passwordState = next.empty() ? proto::kPasswordNone : proto::kPasswordOpen;
    c.stateChanged = true;
}

}  // namespace emu
