// The progress of a Start as a headless run prints it: each phase as it begins, and each job as
// it ends with the count of drives done and failed.
#pragma once

#include <iosfwd>

// Where progress lines go; nullptr (the default) prints none.
void SetRunProgressOutput(std::ostream* out);

// The phase of work type workType begins with this many jobs.
void RunProgressPhaseBegins(int workType, int jobs);
// A job of the phase has ended.
void RunProgressJobEnded();
