/*
 * Defines the one tally that the whole process shares; its atomic counters start at zero, so
 * threads can add to it without a lock.
 */
#include "records/job_tally.h"

TJobTally JobTally;
