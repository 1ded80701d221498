/*
 * Runs the waiting primitives under real threads: a counting semaphore, an event that stays set, a
 * recursive lock and a thread wrapper. They meet in waitAny, which returns the index of a
 * signalled object and takes one count if that object is a semaphore, but nothing if it is an
 * event. A Thread takes part through its finishedEvent. Short sleeps give other threads time to
 * block, and lower bounds on elapsed time sit slightly below the time-out asked for.
 */
#include "platform/sync/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono;
using plat::kInfinite;
using plat::kWaitTimeout;

// The steady clock is immune to changes of the system time. The result is cut to whole
// milliseconds, one reason why callers allow a few below the time-out.
long msSince(steady_clock::time_point t) {
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now() - t).count());
}

TEST(Semaphore, CountsReleasesAndWaits) {
    plat::Semaphore s(0, 3);
    EXPECT_FALSE(s.tryWait());
    EXPECT_TRUE(s.release(2));
    EXPECT_EQ(s.count(), 2u);
    EXPECT_FALSE(s.release(2));  // would pass the maximum: nothing added
    EXPECT_EQ(s.count(), 2u);
    EXPECT_FALSE(s.release(0));
    EXPECT_TRUE(s.release(1));
    // The count is 3 here, so each of the three waits takes one at once, even the one without a
    // time limit.
    EXPECT_TRUE(s.wait(0));
    EXPECT_TRUE(s.wait(10));
    EXPECT_TRUE(s.wait(kInfinite));
    EXPECT_EQ(s.count(), 0u);
    auto t0 = steady_clock::now();
    EXPECT_FALSE(s.wait(50));
    EXPECT_GE(msSince(t0), 45);
}

TEST(Semaphore, WakesBlockedWaiters) {
    plat::Semaphore s;
    std::atomic<int> taken{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 6; ++i)
        ts.emplace_back([&] {
            if (s.wait(5000)) ++taken;
        });
    // Lets the threads block first, so that release has to wake sleepers. A thread that comes
    // later finds its count waiting, and the totals stay the same.
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_TRUE(s.release(4));
    // Two threads are still blocked at this point, so the test can only pause here and not join.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(taken.load(), 4);
    EXPECT_TRUE(s.release(2));
    for (auto& t : ts) t.join();
    EXPECT_EQ(taken.load(), 6);
    EXPECT_EQ(s.count(), 0u);
}

TEST(ManualResetEvent, StaysSetUntilReset) {
    plat::ManualResetEvent e;
    EXPECT_FALSE(e.isSet());
    EXPECT_FALSE(e.wait(0));
    e.set();
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.wait(0));  // a wait takes nothing
    EXPECT_TRUE(e.isSet());
    e.reset();
    EXPECT_FALSE(e.wait(20));
    plat::ManualResetEvent initially(true);
    EXPECT_TRUE(initially.wait(0));
}

TEST(ManualResetEvent, ReleasesEveryWaiter) {
    plat::ManualResetEvent e;
    std::atomic<int> woke{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 5; ++i)
        ts.emplace_back([&] {
            if (e.wait(5000)) ++woke;
        });
    std::this_thread::sleep_for(milliseconds(30));
    // The event stays set, so a thread that reaches its wait after this line gets through as well.
    e.set();
    for (auto& t : ts) t.join();
    EXPECT_EQ(woke.load(), 5);
}

TEST(WaitAny, ConsumesOneCountOfTheSemaphoreOnly) {
    plat::ManualResetEvent stop;
    plat::Semaphore work;
    work.release(3);
    EXPECT_EQ(plat::waitAny({&stop, &work}, 0), 1);
    EXPECT_EQ(work.count(), 2u);
    stop.set();
    // Both signalled: the lowest index wins and the semaphore keeps its count.
    EXPECT_EQ(plat::waitAny({&stop, &work}, 0), 0);
    EXPECT_EQ(work.count(), 2u);
    // With the order swapped and both still signalled, the semaphore is now the lowest index, so
    // it wins and its count drops from 2 to 1.
    EXPECT_EQ(plat::waitAny({&work, &stop}, 0), 0);
    EXPECT_EQ(work.count(), 1u);
    stop.reset();
    // This takes the last count, which is why the same call times out next.
    EXPECT_EQ(plat::waitAny({&stop, &work}, 0), 1);
    EXPECT_EQ(plat::waitAny({&stop, &work}, 0), kWaitTimeout);
    auto t0 = steady_clock::now();
    EXPECT_EQ(plat::waitAny({&stop, &work}, 40), kWaitTimeout);
    EXPECT_GE(msSince(t0), 35);
    // A null entry never counts as signalled, and an empty list simply ends in a time-out.
    EXPECT_EQ(plat::waitAny({nullptr, &work}, 0), kWaitTimeout);
    EXPECT_EQ(plat::waitAny(std::initializer_list<plat::Waitable*>{}, 10), kWaitTimeout);
}

TEST(WaitAny, WakesOnLaterSignal) {
    plat::ManualResetEvent stop;
    plat::Semaphore work;
    std::thread t([&] {
        std::this_thread::sleep_for(milliseconds(30));
        work.release();
        std::this_thread::sleep_for(milliseconds(30));
        stop.set();
    });
    // The first wait uses up the only count, so the second can end only through the event that is
    // set later.
    EXPECT_EQ(plat::waitAny({&stop, &work}, 5000), 1);
    EXPECT_EQ(plat::waitAny({&stop, &work}, 5000), 0);
    t.join();
}

// A release of one count wakes one wait. When that wait takes another object instead, the count
// must still reach a wait that watches only the semaphore, not only when that wait's time runs out.
TEST(WaitAny, ACountLeftByTheWokenWaitReachesAnother) {
    // Which wait gets the count depends on thread timing, so several rounds give both outcomes a
    // chance.
    for (int round = 0; round < 5; ++round) {
        plat::ManualResetEvent stop;
        plat::Semaphore work;
        std::atomic<bool> plainTook{false};
        std::thread plain([&] { plainTook = work.wait(60000); });
        std::this_thread::sleep_for(milliseconds(10));
        std::atomic<int> both{-2};
        std::thread watcher([&] { both = plat::waitAny({&stop, &work}, 60000); });
        std::this_thread::sleep_for(milliseconds(10));
        // Release and set follow each other directly, so the woken watcher may find both
        // signalled. It then returns 0 for the event and leaves the count in the semaphore.
        work.release();
        stop.set();
        watcher.join();
        // If the watcher took the event, the plain wait must get the count within 3 seconds, far
        // less than its own 60. If the watcher returned 1, it took the count itself and there is
        // nothing to hand on.
        const auto t0 = steady_clock::now();
        while (both == 0 && !plainTook && msSince(t0) < 3000) std::this_thread::sleep_for(milliseconds(1));
        const bool reached = both == 1 || plainTook;
        if (!plainTook) work.release();  // lets the plain wait end either way
        plain.join();
        EXPECT_TRUE(reached) << "round " << round;
    }
}

// The worker loop of a pool: every queued job is taken exactly once, whatever the timing of stop.
TEST(WaitAny, PoolWorkersTakeEveryJobOnce) {
    plat::ManualResetEvent stop;
    plat::Semaphore work;
    std::mutex m;
    std::vector<int> queue;
    std::atomic<int> done{0};
    std::vector<plat::Thread> workers(8);
    for (auto& w : workers)
        ASSERT_TRUE(w.start([&] {
            for (;;) {
                int r = plat::waitAny({&stop, &work}, kInfinite);
                if (r == 0) {
                    // Once stop is set, waitAny reports index 0 even while jobs are queued. Taking
                    // a count here lets the workers drain the queue before they leave.
                    if (!work.tryWait()) return;  // stopped and nothing queued
                } else if (r != 1) {
                    return;
                }
                // Each path to this point has taken exactly one count, and a count is released
                // only after its job was pushed, so the queue cannot be empty at pop_back.
                std::lock_guard<std::mutex> g(m);
                queue.pop_back();
                ++done;
            }
        }));
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard<std::mutex> g(m);
            queue.push_back(i);
        }
        work.release();
    }
    // Set after the last release, so a worker that sees stop and finds no count leaves no job
    // behind.
    stop.set();
    for (auto& w : workers) w.join();
    EXPECT_EQ(done.load(), 1000);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(work.count(), 0u);
}

TEST(RecursiveLock, ReentersAndExcludes) {
    plat::RecursiveLock lock;
    {
        std::lock_guard<plat::RecursiveLock> a(lock);
        std::lock_guard<plat::RecursiveLock> b(lock);  // the same thread enters again
        std::atomic<bool> other{false};
        // The attempt needs a second thread, because the owner's own try_lock would succeed by
        // re-entry.
        std::thread t([&] { other = lock.try_lock(); if (other) lock.unlock(); });
        t.join();
        EXPECT_FALSE(other.load());
    }
    // A plain integer on purpose: without mutual exclusion, increments could be lost and the total
    // miss 4 * 10000.
    long counter = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([&] {
            for (int k = 0; k < 10000; ++k) {
                std::lock_guard<plat::RecursiveLock> g(lock);
                ++counter;
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(counter, 40000);
}

// Asks the running thread for its real stack size. pthread_getattr_np fills the attribute object,
// which has to be destroyed afterwards; if the call fails, the result is 0.
std::size_t stackOfThisThread() {
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}

TEST(Thread, StackSizeIsHonoured) {
    for (std::size_t want : {plat::Thread::kDefaultStackSize, std::size_t{1} << 20, std::size_t{16} << 20}) {
        std::size_t got = 0;
        plat::Thread t;
        ASSERT_TRUE(t.start([&] { got = stackOfThisThread(); }, want));
        t.join();
        EXPECT_GE(got, want);  // glibc may hand out a cached stack that is larger
    }
    EXPECT_EQ(plat::Thread::kDefaultStackSize, 0x400000u);
    // The default really is 4 MB: a frame of 3 MB fits.
    plat::Thread deep;
    std::atomic<int> sum{0};
    ASSERT_TRUE(deep.start([&] {
        // volatile keeps the writes from being optimised away. One write every 4096 bytes spreads
        // them over the whole 3 MB frame.
        volatile char big[3 * 1024 * 1024];
        for (std::size_t i = 0; i < sizeof big; i += 4096) big[i] = 1;
        sum = big[4096];
    }));
    deep.join();
    EXPECT_EQ(sum.load(), 1);
}

TEST(Thread, JoinableFinishedAndDetach) {
    plat::Thread t;
    EXPECT_FALSE(t.joinable());
    plat::ManualResetEvent go;
    // The thread blocks on this event, so it is sure to be running during the checks up to
    // go.set().
    ASSERT_TRUE(t.start([&] { go.wait(); }));
    EXPECT_TRUE(t.joinable());
    EXPECT_FALSE(t.start([] {}));  // already holds a thread
    EXPECT_FALSE(t.finished());
    EXPECT_FALSE(t.waitFinished(20));
    // The end of the thread can be waited on together with other objects.
    plat::Semaphore never;
    // The semaphore is never released, so only the end of the thread, at index 1, can finish this
    // wait.
    EXPECT_EQ(plat::waitAny({&never, &t.finishedEvent()}, 20), kWaitTimeout);
    go.set();
    EXPECT_EQ(plat::waitAny({&never, &t.finishedEvent()}, 5000), 1);
    EXPECT_TRUE(t.finished());
    t.join();
    EXPECT_FALSE(t.joinable());
    t.join();  // no-op

    // Destroying an unjoined Thread leaves the thread running to its end.
    std::atomic<bool> ran{false};
    // Declared outside the inner block because the thread still uses it after its Thread object is
    // gone.
    plat::ManualResetEvent release;
    {
        plat::Thread loose;
        ASSERT_TRUE(loose.start([&] {
            release.wait();
            ran = true;
        }));
    }
    release.set();
    // Nothing is left to join, so the flag is polled for about a second, 500 steps of 2 ms.
    for (int i = 0; i < 500 && !ran; ++i) std::this_thread::sleep_for(milliseconds(2));
    EXPECT_TRUE(ran.load());

    plat::Thread a;
    ASSERT_TRUE(a.start([] {}));
    // The move passes the running thread on: b now has to join it, and a is empty.
    plat::Thread b(std::move(a));
    EXPECT_FALSE(a.joinable());
    EXPECT_TRUE(b.joinable());
    b.join();
}

}  // namespace
