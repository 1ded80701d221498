/*
 * After a format, fails a set number of probes with kBecomingReady, counting down to zero.
 */
#include "emulator/format_readiness.h"

namespace emu {

void startComingBack(Controller& c) { c.notReadyProbes = kNotReadyProbesAfterFormat; }

bool stillComingBack(Controller& c, const Request& r, Reply& reply) {
    if (c.notReadyProbes == 0) return false;
    --c.notReadyProbes;
    c.fail(r, reply, kBecomingReady);
    return true;
}

}  // namespace emu
