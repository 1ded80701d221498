/*
 * Builds events, semaphores and threads on one wait routine, waitAny. A wait links itself into
 * each object it watches and sleeps on its own condition variable; set() and release() change the
 * state under the shared lock and then wake linked waits. A wake is only a hint: the woken wait
 * checks the objects again and takes what it finds. Threads announce their end through an event,
 * so they can be waited on like the other objects.
 */
#include "platform/sync/sync.h"

#include <chrono>
#include <condition_variable>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace detail {

// One wait watching one object. A wait on several objects links one of these into each.
struct WaitLink {
    // Points, like woken, into the stack frame of the waitAny call, so a link must be out of every
    // list before that call returns.
    std::condition_variable* cv = nullptr;
    bool* woken = nullptr;  // the wait's own flag, shared by its links
    WaitLink* prev = nullptr;
    WaitLink* next = nullptr;
};

}  // namespace detail

namespace {

// The one state lock of all sync objects: a wait on several objects checks and takes atomically.
std::mutex& stateLock() {
    // Made on first use, so objects built during static initialisation can already lock it.
    static std::mutex m;
    return m;
}

}  // namespace

// Waits are not unlinked here: an object must outlive the waits made on it.
Waitable::~Waitable() = default;

void Waitable::notifyLocked(uint32_t waits) {
    for (detail::WaitLink* l = waiters_; l && waits > 0; l = l->next) {
        // A wait already marked will check again anyway; spending a wake on it would leave another
        // wait asleep. With three unmarked waits, release(2) marks two.
        if (*l->woken) continue;
        *l->woken = true;
        l->cv->notify_one();
        --waits;
    }
}

int waitAny(std::span<Waitable* const> objects, uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> g(stateLock());

    auto check = [&]() -> int {
        // Going up from 0 and stopping at the first hit gives the lowest index and takes from that
        // object alone.
        for (std::size_t i = 0; i < objects.size(); ++i) {
            Waitable* o = objects[i];
            if (o && o->signalledLocked()) {
                o->consumeLocked();
                return static_cast<int>(i);
            }
        }
        return kWaitTimeout;
    };

    int hit = check();
    if (hit != kWaitTimeout || timeoutMs == 0) return hit;

    std::condition_variable cv;
    bool woken = false;
    std::vector<detail::WaitLink> links(objects.size());
    // The lock has been held since the check above, so no set or release can slip in between and
    // go unnoticed. New links go to the head of each list.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Waitable* o = objects[i];
        if (!o) continue;
        detail::WaitLink& l = links[i];
        l.cv = &cv;
        l.woken = &woken;
        l.next = o->waiters_;
        if (l.next) l.next->prev = &l;
        o->waiters_ = &l;
    }
    for (;;) {
        if (timeoutMs == kInfinite) {
            cv.wait(g);
        } else if (cv.wait_until(g, deadline) == std::cv_status::timeout) {
            // A last look, so a signal that came together with the deadline still counts.
            hit = check();
            break;
        }
        hit = check();
        if (hit != kWaitTimeout) break;
        // Another wait took the count first, or the wake was spurious. The flag must be cleared,
        // or notifyLocked would pass over this wait from now on.
        woken = false;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Waitable* o = objects[i];
        if (!o) continue;
        detail::WaitLink& l = links[i];
        // Without a predecessor the link is the head, so the object's own pointer has to move on.
        if (l.prev)
            l.prev->next = l.next;
        else
            o->waiters_ = l.next;
        if (l.next) l.next->prev = l.prev;
    }
    // A release wakes only as many waits as it adds counts. One of them that left without the
    // count (it took another object, or its time ran out) hands the wake on to another wait.
    for (Waitable* o : objects)
        if (o && o->signalledLocked()) o->notifyLocked(1);
    return hit;
}

// --- ManualResetEvent ---

ManualResetEvent::ManualResetEvent(bool initiallySet) : set_(initiallySet) {}

void ManualResetEvent::set() {
    std::lock_guard<std::mutex> g(stateLock());
    set_ = true;
    // Wakes all the waits, since a successful wait takes nothing from an event.
    notifyLocked();
}

void ManualResetEvent::reset() {
    std::lock_guard<std::mutex> g(stateLock());
    // A woken wait that has not yet checked again finds the event unset and sleeps on.
    set_ = false;
}

bool ManualResetEvent::isSet() const {
    std::lock_guard<std::mutex> g(stateLock());
    return set_;
}

bool ManualResetEvent::wait(uint32_t timeoutMs) {
    Waitable* self = this;
    return waitAny(std::span<Waitable* const>(&self, 1), timeoutMs) == 0;
}

// --- Semaphore ---

Semaphore::Semaphore(uint32_t initial, uint32_t maximum)
    : count_(initial > maximum ? maximum : initial), maximum_(maximum) {}

bool Semaphore::release(uint32_t n) {
    std::lock_guard<std::mutex> g(stateLock());
    // Compares with the room left, because count_ + n could wrap. count_ never passes maximum_, so
    // the subtraction cannot: with maximum 5 and count 3, release(3) is refused.
    if (n == 0 || n > maximum_ - count_) return false;
    count_ += n;
    notifyLocked(n);
    return true;
}

bool Semaphore::wait(uint32_t timeoutMs) {
    Waitable* self = this;
    return waitAny(std::span<Waitable* const>(&self, 1), timeoutMs) == 0;
}

uint32_t Semaphore::count() const {
    std::lock_guard<std::mutex> g(stateLock());
    // A snapshot: other threads may change the count as soon as the lock is released.
    return count_;
}

// --- Thread ---

struct Thread::State {
    // The state is shared by the Thread object and the running thread, so either may go first.
    std::function<void()> fn;
    ManualResetEvent done;
};

static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "pthread_t must fit the handle");

void* Thread::entry(void* arg) {
    auto* holder = static_cast<std::shared_ptr<Thread::State>*>(arg);
    // The thread takes its own reference, which keeps done alive even when the Thread object is
    // gone.
    std::shared_ptr<Thread::State> state = std::move(*holder);
    delete holder;
    std::function<void()> fn = std::move(state->fn);
    fn();
    fn = nullptr;  // release what the function captured before the end is announced
    // Set shortly before the pthread itself ends; join() still waits for that end.
    state->done.set();
    return nullptr;
}

namespace {

// Stands in for the end event of a Thread without state, in line with finished(), which is true
// there.
ManualResetEvent& alwaysSet() {
    static ManualResetEvent e(true);
    return e;
}

}  // namespace

Thread::Thread() = default;

Thread::~Thread() {
    if (joinable_) pthread_detach(static_cast<pthread_t>(handle_));
}

Thread::Thread(Thread&& other) noexcept
    : state_(std::move(other.state_)), handle_(other.handle_), joinable_(other.joinable_) {
    // Only one object may own the handle, or it would be detached or joined twice.
    other.joinable_ = false;
    other.handle_ = 0;
}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        if (joinable_) pthread_detach(static_cast<pthread_t>(handle_));
        state_ = std::move(other.state_);
        handle_ = other.handle_;
        joinable_ = other.joinable_;
        other.joinable_ = false;
        other.handle_ = 0;
    }
    return *this;
}

bool Thread::start(std::function<void()> fn, std::size_t stackSize) {
    if (joinable_ || !fn) return false;
    auto state = std::make_shared<State>();
    state->fn = std::move(fn);

    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t size = stackSize < static_cast<std::size_t>(PTHREAD_STACK_MIN)
                           ? static_cast<std::size_t>(PTHREAD_STACK_MIN)
                           : stackSize;
    // Rounds up to whole pages: with 4096-byte pages, 10000 becomes 12288.
    size = (size + page - 1) / page * page;

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = pthread_attr_setstacksize(&attr, size) == 0;
    pthread_t t{};
    // pthread_create passes one plain pointer, so the reference travels in a heap holder. Once the
    // thread is created entry() deletes it; on failure it is deleted here.
    auto* holder = new std::shared_ptr<State>(state);
    if (ok) ok = pthread_create(&t, &attr, entry, holder) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) {
        delete holder;
        return false;
    }
    // Replaced only on success, so a failed start keeps the previous thread's end event. The new
    // thread may already be running, but it uses its own reference.
    state_ = std::move(state);
    handle_ = static_cast<unsigned long>(t);
    joinable_ = true;
    return true;
}

void Thread::join() {
    if (!joinable_) return;
    pthread_join(static_cast<pthread_t>(handle_), nullptr);
    // state_ stays, so finished() and finishedEvent() go on answering for the ended thread.
    joinable_ = false;
    handle_ = 0;
}

void Thread::detach() {
    if (!joinable_) return;
    pthread_detach(static_cast<pthread_t>(handle_));
    joinable_ = false;
    handle_ = 0;
}

bool Thread::joinable() const { return joinable_; }

bool Thread::finished() const { return !state_ || state_->done.isSet(); }

bool Thread::waitFinished(uint32_t timeoutMs) const {
    return !state_ || state_->done.wait(timeoutMs);
}

ManualResetEvent& Thread::finishedEvent() const { return state_ ? state_->done : alwaysSet(); }

}  // namespace plat
