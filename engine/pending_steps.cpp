// Steps whose sequences are not built yet. Each fails its slot with "Software Error", so that no
// drive passes a check that did not run.
#include "engine/on_start_a.h"

namespace {

int notBuilt(COnStart_A& sequencer) {
    sequencer.SetError(3003);
    return 1;
}

}  // namespace

int COnStart_A::DoMPTest(plat::RecursiveLock*, plat::RecursiveLock*) { return notBuilt(*this); }
