/*
 * Writes the progress lines of a run to a stream its caller sets. One mutex guards the stream and
 * the counts, so phases and jobs may report from different threads. A phase start resets the
 * counts that each ended job then adds to.
 */
#include "app/window/run_progress.h"

#include <mutex>
#include <ostream>
#include <string>

#include "engine/work_item/specific_work_item.h"
#include "records/build_info.h"
#include "records/job_tally.h"

namespace {

std::mutex lock;
std::ostream* output = nullptr;
std::string phase;
int jobs = 0, done = 0, failedBefore = 0;

std::string PhaseName(int workType) {
    switch (workType) {
        case WORK_PREFORMAT: return "preformat";
        case WORK_TEST: return QCBuild ? "QC check" : "test and build";
        case WORK_LOCK_TEST: return "lock test";
        case WORK_UNLOCK_TEST: return "unlock test";
        default: return "work type " + std::to_string(workType);
    }
}

}  // namespace

// The stream is not owned: it must outlive its use here or be replaced by nullptr first.
void SetRunProgressOutput(std::ostream* out) {
    std::lock_guard<std::mutex> guard(lock);
    output = out;
}

void RunProgressPhaseBegins(int workType, int count) {
    std::lock_guard<std::mutex> guard(lock);
    phase = PhaseName(workType);
    jobs = count;
    done = 0;
    // Only failures after this point count for the phase: 3 now and 5 later print "2 failed".
    failedBefore = JobTally.Failed;
    if (output) *output << "progress: " << phase << " of " << jobs << " drive(s) begins\n" << std::flush;
}

void RunProgressJobEnded() {
    std::lock_guard<std::mutex> guard(lock);
    ++done;
    if (!output) return;
    *output << "progress: " << phase << ": " << done << " of " << jobs << " done";
    const int failed = JobTally.Failed - failedBefore;
    if (failed) *output << ", " << failed << " failed";
    *output << '\n' << std::flush;
}
