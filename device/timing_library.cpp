#include "device/timing_library.h"

int LoadTimingLibrary() { return -516; }
