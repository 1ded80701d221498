/*
 * Collects byte counts and drive CPU time from many threads and writes the totals when the process
 * ends. Each thread is bound to one stripe at its first count and adds to it with relaxed atomics;
 * the destructor of the single static totals object sums the stripes and appends the line. Without
 * a report path, counting and timing return before they touch a stripe or read the clock.
 */
#include "emulator/transfer_count.h"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/storage/storage.h"

namespace emu {
namespace {

const char* reportPath() {
    // The environment is read once, at the first call. The result is a plain pointer with no
    // destructor, so ~Totals can still use it during exit.
    static const char* const path = [] {
        const char* value = std::getenv("TXK_EMULATOR_TRANSFERS");
        return value != nullptr && *value != '\0' ? value : nullptr;
    }();
    return path;
}

int64_t threadCpuNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Widened before multiplying: 3 s and 5 ns give 3000000005.
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The counts of a few threads each, on a cache line of their own: sixteen drives counting every
// command on one shared line would pass that line from core to core at each command.
struct alignas(64) Stripe {
    std::atomic<uint64_t> toHost{0};
    std::atomic<uint64_t> toDrives{0};
    std::atomic<uint64_t> driveNanoseconds{0};
};

struct Totals {
    static constexpr size_t kStripes = 32;
    Stripe stripes[kStripes];
    std::atomic<size_t> threads{0};

    Stripe& own() {
        // Bound once per thread. The variable belongs to the function, not the object, so this
        // relies on there being one Totals. The 33rd thread shares stripe 0 with the first, which
        // is why the counters are atomic.
        thread_local Stripe& stripe = stripes[threads.fetch_add(1, std::memory_order_relaxed) % kStripes];
        return stripe;
    }

    uint64_t sum(std::atomic<uint64_t> Stripe::*count) const {
        uint64_t total = 0;
        for (const Stripe& stripe : stripes) total += (stripe.*count).load();
        return total;
    }

    ~Totals() {
        const char* path = reportPath();
        if (path == nullptr) return;
        // Append mode keeps the lines of earlier processes; if the file cannot be opened the
        // totals are dropped.
        if (FILE* file = std::fopen(path, "a")) {
            std::fprintf(file, "%llu %llu %.6f\n", static_cast<unsigned long long>(sum(&Stripe::toHost)),
                         static_cast<unsigned long long>(sum(&Stripe::toDrives)),
                         double(sum(&Stripe::driveNanoseconds)) / 1e9);
            std::fclose(file);
        }
    }
};

Totals totals;

// One call in DriveTimeScope::kSampleEvery answers true, at random (xorshift, per thread).
bool sampled() {
    // The low bit keeps the seed from being 0: xorshift never leaves 0, and 0 % 16 would make
    // every call answer true.
    thread_local uint32_t state = uint32_t(std::hash<std::thread::id>{}(std::this_thread::get_id())) | 1u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state % DriveTimeScope::kSampleEvery == 0;
}

}  // namespace

void countTransfer(int direction, uint32_t bytes) {
    if (reportPath() == nullptr || bytes == 0) return;
    if (direction == plat::storage::kDataIn) totals.own().toHost.fetch_add(bytes, std::memory_order_relaxed);
    if (direction == plat::storage::kDataOut) totals.own().toDrives.fetch_add(bytes, std::memory_order_relaxed);
}

DriveTimeScope::DriveTimeScope(Frequency frequency) {
    if (reportPath() == nullptr) return;
    if (frequency == kPerCommand) {
        if (!sampled()) return;
        weight_ = kSampleEvery;
    }
    start_ = threadCpuNanoseconds();
}

DriveTimeScope::~DriveTimeScope() {
    if (start_ < 0) return;
    // A sampled scope that took 2000 ns adds 2000 x 16 = 32000; a rare one keeps weight 1.
    const uint64_t spent = uint64_t(threadCpuNanoseconds() - start_) * weight_;
    totals.own().driveNanoseconds.fetch_add(spent, std::memory_order_relaxed);
}

}  // namespace emu
