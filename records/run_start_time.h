// When the current Start began (seconds since 1970): set by the Start run, read by every job for
// its "Test second" line.
#pragma once

#include <atomic>
#include <cstdint>

inline std::atomic<int64_t> RunStartTime{0};
