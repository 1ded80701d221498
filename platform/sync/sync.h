// Threads, events, semaphores, recursive locks and the "wait for any" of several objects.
// Time-outs are milliseconds of the real monotonic clock (never the injectable plat::Clock);
// kInfinite waits without limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>

namespace plat {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// The result of waitAny when the time-out passed first.
inline constexpr int kWaitTimeout = -1;

namespace detail {
struct WaitLink;
}

// An object that a wait can be made on. Not copyable, not movable.
class Waitable {
public:
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

protected:
    Waitable() = default;
    virtual ~Waitable();
    // All of these run under the one state lock of the sync layer.
    virtual bool signalledLocked() const = 0;  // a wait would succeed now
    virtual void consumeLocked() = 0;          // what a successful wait takes (a count)
    // Wakes up to `waits` of the waits that watch this object and were not woken yet.
    void notifyLocked(uint32_t waits = kInfinite);

private:
    friend int waitAny(std::span<Waitable* const> objects, uint32_t timeoutMs);
    detail::WaitLink* waiters_ = nullptr;  // the waits watching this object (intrusive list)
};

// Manual-reset event: once set, every wait succeeds until reset.
class ManualResetEvent : public Waitable {
public:
    explicit ManualResetEvent(bool initiallySet = false);
    void set();
    void reset();
    bool isSet() const;
    // True when the event was set within the time-out.
    bool wait(uint32_t timeoutMs = kInfinite);

protected:
    bool signalledLocked() const override { return set_; }
    void consumeLocked() override {}

private:
    bool set_;
};

// Counting semaphore. A successful wait takes one count.
class Semaphore : public Waitable {
public:
    explicit Semaphore(uint32_t initial = 0, uint32_t maximum = 0x7FFFFFFF);
    // Adds n counts; false (and nothing added) when the count would pass the maximum or n is 0.
    bool release(uint32_t n = 1);
    // True when a count was taken within the time-out.
    bool wait(uint32_t timeoutMs = kInfinite);
    bool tryWait() { return wait(0); }
    uint32_t count() const;

protected:
    bool signalledLocked() const override { return count_ > 0; }
    void consumeLocked() override { --count_; }

private:
    uint32_t count_;
    uint32_t maximum_;
};

// Waits until one of the objects is signalled, or the time-out passes. Returns the index of the
// signalled object (the lowest index when several are), having taken what its wait takes (one
// count of a semaphore; nothing of an event) and nothing of the others; or kWaitTimeout.
// Null entries are ignored. An empty list waits for the time-out.
int waitAny(std::span<Waitable* const> objects, uint32_t timeoutMs);
inline int waitAny(std::initializer_list<Waitable*> objects, uint32_t timeoutMs) {
    return waitAny(std::span<Waitable* const>(objects.begin(), objects.size()), timeoutMs);
}

// The system's critical section: a recursive mutex. Usable with std::lock_guard.
class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool try_lock() { return m_.try_lock(); }

private:
    std::recursive_mutex m_;
};

// A thread with a stack of a given size. Destroying a Thread that was not joined lets the thread
// run on to its end (like closing a thread handle); it never stops it.
class Thread {
public:
    static constexpr std::size_t kDefaultStackSize = 4u * 1024 * 1024;  // 4 MB

    Thread();
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;  // detaches a thread this one held
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts fn on a new thread with a stack of stackSize bytes (at least the system's minimum).
    // False when this object already holds a thread or the thread cannot be created.
    bool start(std::function<void()> fn, std::size_t stackSize = kDefaultStackSize);
    // Waits for the end of the thread; then the object holds no thread. No-op when not joinable.
    void join();
    // Lets the thread run on alone; then the object holds no thread.
    void detach();
    bool joinable() const;
    // True once the thread's function has returned (also after join or detach of a finished one).
    bool finished() const;
    // Waits up to the time-out for the function to return; true when it has. Does not join.
    bool waitFinished(uint32_t timeoutMs = kInfinite) const;
    // Set when the function has returned: can be waited on with waitAny. Valid from start()
    // until the object is destroyed or starts another thread (join and detach keep it).
    ManualResetEvent& finishedEvent() const;

private:
    struct State;
    static void* entry(void* arg);
    std::shared_ptr<State> state_;
    unsigned long handle_ = 0;  // pthread_t
    bool joinable_ = false;
};

}  // namespace plat
