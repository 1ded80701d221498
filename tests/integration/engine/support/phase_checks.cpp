/*
 * Turns the record of a Start into gtest expectations, first on the order of its phases and then
 * on each queued slot's colour and reset.
 */
#include "tests/integration/engine/support/phase_checks.h"

#include <gtest/gtest.h>

namespace integration {

void ExpectEveryJobPassed(const PhaseRecord& phase, int jobs) {
    EXPECT_EQ(phase.jobs, jobs) << "work type " << phase.workType;
    const bool preformat = phase.workType == WORK_PREFORMAT;
    for (int slot = 0; slot < 16; ++slot) {
        if (!phase.queued[slot]) continue;
        // A preformat job passes in yellow with its box left as it is; a job of another work type
        // passes in green and its box is reset.
        EXPECT_EQ(phase.result[slot].back, preformat ? kYellow : kGreen)
            << "work type " << phase.workType << ", slot " << slot << ": " << phase.result[slot].boxText;
        EXPECT_EQ(phase.reset[slot], !preformat) << "work type " << phase.workType << ", slot " << slot;
    }
}

void ExpectPreformatThenTest(const StartOutcome& outcome, int drives) {
    ASSERT_EQ(outcome.stop, "");
    // The assertion leaves this function before the two phases are indexed.
    ASSERT_EQ(outcome.phases.size(), 2u);
    EXPECT_EQ(outcome.phases[0].workType, WORK_PREFORMAT);
    EXPECT_EQ(outcome.phases[1].workType, WORK_TEST);
    for (const PhaseRecord& phase : outcome.phases) ExpectEveryJobPassed(phase, drives);
}

}  // namespace integration
