/*
 * Supplies the time from the system or from a clock that moves only on request. clock() picks the
 * installed one at each call, so a replacement takes effect for later calls at once. VirtualClock
 * derives both wall time and tick from one millisecond counter under its lock.
 */
#include "platform/sys/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace plat {
namespace {

LocalTime fromTm(const std::tm& t) {
    // std::tm counts years from 1900 and months from 0: 126 and 2 become 2026 and 3.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday};
}

class SystemClock : public Clock {
public:
    int64_t utcSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
    LocalTime localTime() override { return calendarOf(utcSeconds()); }
    LocalTime calendarOf(int64_t utc) override {
        std::time_t at = static_cast<std::time_t>(utc);
        std::tm t{};
        localtime_r(&at, &t);
        return fromTm(t);
    }
    uint32_t tickMs() override {
        auto since = std::chrono::steady_clock::now().time_since_epoch();
        // The cast keeps the low 32 bits, so the tick wraps after about 49.7 days. Unsigned
        // subtraction still gives the span: 0x10 - 0xFFFFFFF0 is 32 ms.
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
    void sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock systemClock;
std::atomic<Clock*> installed{nullptr};

}  // namespace

Clock& clock() {
    Clock* c = installed.load(std::memory_order_acquire);
    return c ? *c : systemClock;
}

// The clock is not owned: it must live until another is installed and no caller still uses it.
void installClock(Clock* replacement) { installed.store(replacement, std::memory_order_release); }

VirtualClock::VirtualClock(int64_t startUtc) : nowMs_(static_cast<uint64_t>(startUtc) * 1000) {}

int64_t VirtualClock::utcSeconds() {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int64_t>(nowMs_ / 1000);
}

// utcSeconds() has released the lock by the time calendarOf() runs, which needs none.
LocalTime VirtualClock::localTime() { return calendarOf(utcSeconds()); }

LocalTime VirtualClock::calendarOf(int64_t utc) {
    std::time_t at = static_cast<std::time_t>(utc);
    std::tm t{};
    gmtime_r(&at, &t);
    return fromTm(t);
}

uint32_t VirtualClock::tickMs() {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<uint32_t>(nowMs_);
}

void VirtualClock::sleep(uint32_t ms) {
    std::lock_guard<std::mutex> g(lock_);
    // Returns at once. Sleeps of several threads add up: two of 100 ms move the clock by 200.
    nowMs_ += ms;
    slept_ += ms;
}

void VirtualClock::advance(uint64_t ms) {
    std::lock_guard<std::mutex> g(lock_);
    // Not counted in slept_, so sleptMs() shows only what callers slept.
    nowMs_ += ms;
}

uint64_t VirtualClock::sleptMs() {
    std::lock_guard<std::mutex> g(lock_);
    return slept_;
}

void VirtualClock::setUtc(int64_t utc) {
    std::lock_guard<std::mutex> g(lock_);
    // Moves the tick as well, backwards too if utc is earlier; slept_ stays.
    nowMs_ = static_cast<uint64_t>(utc) * 1000;
}

}  // namespace plat
