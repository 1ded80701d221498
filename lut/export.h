// Marks the library's entry points: C linkage, visible; everything else stays hidden.
#pragma once

#define QUARTZ_LUT_EXPORT extern "C" __attribute__((visibility("default")))
