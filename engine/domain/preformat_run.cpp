// The preformat job of a domain drive: the first sequencer's, with the drive's signature checked,
// its own page reads and no flash test, and the preformat told which sequencer runs it.
#include <cstring>

#include "engine/domain/on_start.h"
#include "platform/sys/debug.h"

namespace {

constexpr uint8_t kDomainSequencerKind = 2;

}  // namespace

int COnStart::OnPrefomat() {
    return Shared.OnPrefomat([this] { return RunPreformat(); }, DebugText[2]);
}

int COnStart::RunPreformat() {
    return Shared.RunPreformat(
        {[](const uint8_t* block) { return std::memcmp(block + 196, "TaRnEx", 6) != 0 ? 1 : 0; },
         [this](uint8_t selector, uint8_t letter) {
             const int r = ReadDevicePages(selector, letter, 0);
             if (r == 0) plat::debugOut("Test 2");
             return r;
         },
         [] {
             plat::debugOut("Test 3");
             return 0;
         },
         kDomainSequencerKind});
}
