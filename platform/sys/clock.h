// The one source of time of the program: wall clock, local calendar, millisecond tick and sleep.
// Tests install a VirtualClock so that retries paced by sleeps run at once.
#pragma once

#include <cstdint>
#include <mutex>

namespace plat {

struct LocalTime {
    int year;     // e.g. 2026
    int month;    // 1-12
    int day;      // 1-31
    int hour;     // 0-23
    int minute;   // 0-59
    int second;   // 0-59
    int weekday;  // 0 = Sunday
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t utcSeconds() = 0;          // seconds since 1970
    virtual LocalTime localTime() = 0;         // the local calendar now
    virtual LocalTime calendarOf(int64_t utc) = 0;  // the local calendar at a time (seconds since 1970)
    virtual uint32_t tickMs() = 0;             // monotonic milliseconds, wraps at 32 bits
    virtual void sleep(uint32_t ms) = 0;
};

// The clock in use; the system clock unless a test installed another.
Clock& clock();
// Installs a clock for the whole process; nullptr restores the system clock.
void installClock(Clock* replacement);

inline void sleepMs(uint32_t ms) { clock().sleep(ms); }

// A clock that only moves when someone sleeps on it (or a test advances it). Thread-safe.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(int64_t startUtc = 1772841600 /* 2026-03-07 00:00:00 UTC */);
    int64_t utcSeconds() override;
    LocalTime localTime() override;   // the UTC calendar: tests get the same dates everywhere
    LocalTime calendarOf(int64_t utc) override;
    uint32_t tickMs() override;
    void sleep(uint32_t ms) override;
    void advance(uint64_t ms);
    uint64_t sleptMs();               // total of all sleeps so far
    void setUtc(int64_t utc);

private:
    std::mutex lock_;
    uint64_t nowMs_;
    uint64_t slept_ = 0;
};

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { installClock(&c); }
    ~ScopedClock() { installClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace plat
