// Binding of the sibling flash-timing library, loaded once per process from the program's own
// folder under one fixed file name (never through a search path, never under a name read from a
// parameter file).
#pragma once

#include "lut/quartz_lut.h"

inline constexpr const char* kTimingLibraryName = QUARTZ_LUT_FILE_NAME;
inline constexpr int kTimingLibraryMissing = -516;

// 0 when the library is bound (or already was); -516 when it cannot be loaded, after telling the
// operator. A library without one of the entry points still binds; that entry point stays null.
int LoadTimingLibrary();
// Releases the library and forgets its entry points; the next LoadTimingLibrary loads it anew.
// Only while no other thread uses the entry points.
void FreeTimingLibrary();

// The bound entry points; nullptr when not bound.
DllGetTimingFunction BoundDllGetTiming();
DoPreformatFunction BoundDoPreformat();
