#include "emulator/drive.h"

namespace emu {

void Drive::adjust(const std::function<void(DriveState&)>& change) {
    std::lock_guard guard(lock_);
    change(controller_.state);
    controller_.stateChanged = true;
    saveIfChanged();
}

}  // namespace emu
