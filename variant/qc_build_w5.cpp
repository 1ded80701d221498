/*
 * Sets the build switch to off for the program linking it.
 */
#include "records/build_info.h"

// A const is local to its file unless an extern declaration comes first.
const bool QCBuild = false;
