// The Good and Bad counters of a result file ("Result-" for production and preformat jobs,
// "QcResult-" for QC jobs): an INI file with [Card Status] "Good" and "Bad" and the [Date] the
// counters belong to. Every read-modify-write of a counter file is serialised within the process
// and, through a lock file beside it, across processes (two tool processes on one computer count
// into the same file). None of these calls waits for anything else in the process, so the
// window's thread may call them while jobs that hold the run lock of the counters wait for the
// window.
#pragma once

#include <string>

#include "platform/sys/clock.h"

struct TResultCounters {
    int Good = 0;
    int Bad = 0;
};

// Both counters; 0 for a missing file or key.
TResultCounters ReadResultCounters(const std::string& resultFile);

// Adds one job's result: Good + 1 when passed, else Bad + 1. Returns the counters after it.
TResultCounters CountJobResult(const std::string& resultFile, bool passed);

// The reset of the counters on the first phase shown on a new day. fileDate is the date in the
// file's name. Only a file named for today is touched: each of its [Date] values that differs
// from today is written, and when any differed both counters become 0; a missing [Date] value
// reads as 0 in production runs, as 2004-10-6 in QC runs. A file named for another day keeps its
// counters (a run that passes midnight goes on counting under its start-up date). True when the
// counters were reset.
bool ResetResultCountersOnNewDay(const std::string& resultFile, bool qc, const plat::LocalTime& fileDate);
