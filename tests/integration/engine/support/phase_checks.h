// What a Start that passed every drive showed, as gtest expectations.
#pragma once

#include "tests/integration/engine/support/start_run.h"

namespace integration {

// Every job of the phase showed a pass; a test job's drive was ejected and removed.
void ExpectEveryJobPassed(const PhaseRecord& phase, int jobs);
// A production Start with the preformat: a preformat phase and a test phase, every job passed.
void ExpectPreformatThenTest(const StartOutcome& outcome, int drives);

}  // namespace integration
