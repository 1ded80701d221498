// A drive that has just been low-level formatted takes a moment to come back: the first TEST
// UNIT READY commands after the format answer NOT READY, becoming ready (04/01).
#pragma once

#include "emulator/controller.h"

namespace emu {

inline constexpr int kNotReadyProbesAfterFormat = 2;
inline constexpr SenseCode kBecomingReady{0x02, 0x04, 0x01};

// After a format: the next probes find the drive not ready.
void startComingBack(Controller& c);
// true when this probe found the drive not ready (and answered it).
bool stillComingBack(Controller& c, const Request& r, Reply& reply);

}  // namespace emu
