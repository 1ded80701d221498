/*
 * Changes a drive's state and flash image under its lock, flagging the state as changed before
 * saving it, and copies out the session key under that same lock.
 */
#include "emulator/drive.h"

namespace emu {

void Drive::adjust(const std::function<void(DriveState&)>& change) {
    adjust([&](DriveState& state, FlashImage&) { change(state); });
}

void Drive::adjust(const std::function<void(DriveState&, FlashImage&)>& change) {
    std::lock_guard guard(lock_);
    change(controller_.state, controller_.image);
    controller_.stateChanged = true;
    saveIfChanged();
}

std::array<uint8_t, proto::sec::kSessionKeyLength> Drive::sessionKey() const {
    std::lock_guard guard(lock_);
    return controller_.session.key;
}

}  // namespace emu
