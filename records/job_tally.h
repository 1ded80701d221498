// How the jobs and Starts of this process ended, for the exit status and the last line of a
// scripted run. Jobs count from their worker threads.
#pragma once

#include <atomic>

struct TJobTally {
    std::atomic<int> Passed{0};
    std::atomic<int> Failed{0};
    // Starts that stopped with one of their errors before their phases ended.
    std::atomic<int> StartsStopped{0};
};

extern TJobTally JobTally;
