/*
 * Takes the computer name from gethostname and the group from the settings, behind an atomic
 * pointer that can send callers to another provider; while it is null the built-in one answers, so
 * no setup call is needed.
 */
#include "platform/sys/computer_identity.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <unistd.h>

#include "platform/sys/settings.h"

namespace plat {
namespace {

class HostIdentity : public ComputerIdentity {
public:
    int query(ComputerNames& names) override {
        char host[HOST_NAME_MAX + 1] = {};
        // One byte is held back from the zeroed buffer, so the name is null-terminated even if it
        // was cut off.
        if (gethostname(host, sizeof host - 1) != 0) return errno ? errno : 1;
        if (host[0] == '\0') return 1;
        names.computer = host;
        names.group = setting("Workgroup", "WORKGROUP");
        return 0;
    }
};

HostIdentity hostIdentity;
std::atomic<ComputerIdentity*> installed{nullptr};

}  // namespace

ComputerIdentity& computerIdentity() {
    ComputerIdentity* c = installed.load(std::memory_order_acquire);
    return c ? *c : hostIdentity;
}

void installComputerIdentity(ComputerIdentity* replacement) {
    installed.store(replacement, std::memory_order_release);
}

}  // namespace plat
