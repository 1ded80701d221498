/*
 * Runs queued calls, timers and watched conditions on one thread, in rounds, and lets other
 * threads wait for the outcome. A round takes the calls queued when it began, then the due timers,
 * then the watches; pumpRounds repeats it and sleeps in idle between rounds. One mutex guards the
 * queue, timers, watches and quit state. It is released before a posted call, timer handler or
 * watch condition runs, so these may use the loop again or start a nested pump.
 */
#include "platform/ui/event_loop.h"

#include <algorithm>

#include "platform/sys/clock.h"
#include "platform/ui/backend.h"

namespace plat::ui {

namespace {
// The longest a pump sleeps without input, a post or a timer: it looks again at a condition that
// another thread made true without posting.
constexpr uint32_t kLookAgainMs = 100;

// The signed difference keeps the order right when the tick wraps: with due 0xFFFFFFF0 and now 5
// it is -21, so the time is reached. This holds only while the two are less than 2^31 ms (about 24
// days) apart.
bool reached(uint32_t due, uint32_t now) { return static_cast<int32_t>(due - now) <= 0; }
}  // namespace

TimerTarget::~TimerTarget() { loop().killTimers(this); }

EventLoop& loop() {
    static EventLoop instance;
    return instance;
}

void EventLoop::bindToCurrentThread() {
    std::lock_guard<std::mutex> guard(lock_);
    uiThread_ = std::this_thread::get_id();
    bound_ = true;
}

bool EventLoop::onUiThread() const {
    std::lock_guard<std::mutex> guard(lock_);
    return !bound_ || uiThread_ == std::this_thread::get_id();
}

void EventLoop::setBackend(Backend* backend) { backend_ = backend; }

void EventLoop::post(std::function<void()> fn) { enqueue({std::move(fn), false}); }

void EventLoop::postView(std::function<void()> fn) { enqueue({std::move(fn), true}); }

void EventLoop::enqueue(Posted posted) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Counts the view entries in queue_. Each place that removes an entry must adjust it under
        // the same lock, because waitForView looks only at this number.
        queuedViews_ += posted.view ? 1 : 0;
        queue_.push_back(std::move(posted));
    }
    // Waits for any post and waits for a view change share this variable, so all waiters are woken
    // and each tests its own condition.
    posted_.notify_all();
    if (backend_) {
        backend_->wake();
    }
}

// The queued view changes, in their order, leaving the other posts where they are.
void EventLoop::runViews() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // The search restarts at the front each time, since the change just run may have
            // posted more and invalidated the iterator. From call A, view 1, call B, view 2, both
            // views run and A, B remain.
            auto it = std::find_if(queue_.begin(), queue_.end(), [](const Posted& p) { return p.view; });
            if (it == queue_.end()) {
                return;
            }
            fn = std::move(it->fn);
            queue_.erase(it);
            --queuedViews_;
        }
        if (fn) {
            fn();
        }
    }
}

void EventLoop::paintFor(uint32_t ms) {
    const uint32_t start = plat::clock().tickMs();
    const bool virtualTime = dynamic_cast<VirtualClock*>(&plat::clock()) != nullptr;
    for (;;) {
        runViews();
        // Measured after the views have run, so they run once even for 0 ms. If a post ends the
        // wait after 20 of 50 ms, the next wait is for the remaining 30; unsigned subtraction
        // survives a wrap of the tick.
        const uint32_t passed = plat::clock().tickMs() - start;
        if (passed >= ms || quitting()) {
            return;
        }
        if (virtualTime) {
            plat::sleepMs(ms - passed);
        } else if (backend_) {
            backend_->waitPainting(ms - passed);
        } else {
            waitForView(ms - passed);
        }
    }
}

void EventLoop::setTimer(TimerTarget* target, int id, uint32_t ms) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        uint32_t due = plat::clock().tickMs() + ms;
        // Target and id together identify a timer. Setting an existing one changes its period and
        // counts afresh from now instead of adding a second entry.
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.target == target && t.id == id; });
        if (it == timers_.end()) {
            timers_.push_back({target, id, ms, due});
        } else {
            it->period = ms;
            it->due = due;
        }
    }
    posted_.notify_all();
    if (backend_) {
        backend_->wake();
    }
}

void EventLoop::killTimer(TimerTarget* target, int id) {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(timers_, [&](const Timer& t) { return t.target == target && t.id == id; });
}

void EventLoop::killTimers(TimerTarget* target) {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(timers_, [&](const Timer& t) { return t.target == target; });
}

bool EventLoop::hasTimer(TimerTarget* target, int id) const {
    std::lock_guard<std::mutex> guard(lock_);
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.target == target && t.id == id; });
}

void EventLoop::runDueTimers() {
    std::vector<std::pair<TimerTarget*, int>> due;
    {
        std::lock_guard<std::mutex> guard(lock_);
        uint32_t now = plat::clock().tickMs();
        for (auto& t : timers_) {
            if (reached(t.due, now)) {
                due.emplace_back(t.target, t.id);
                // Rescheduled from now, not from the missed time, so a late pump causes one firing
                // and no burst: period 100, due at 1000, pumped at 1350 gives the next at 1450.
                // Doing it before the handler runs keeps a nested pump from firing the timer again
                // at once. A period of 0 is treated as 1.
                t.due = now + std::max<uint32_t>(t.period, 1);
            }
        }
    }
    for (auto [target, id] : due) {
        // A handler that ran before may have killed this timer or destroyed its target.
        if (hasTimer(target, id)) {
            target->onTimer(id);
        }
    }
}

// Marks the innermost pump: a modal run of a dialog, or (nullptr) a wait of the system.
class EventLoop::Scope {
public:
    Scope(EventLoop& loop, Dialog* dialog) : loop_(loop) { loop_.translating_.push_back(dialog); }
    ~Scope() { loop_.translating_.pop_back(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    EventLoop& loop_;
};

bool EventLoop::pumpPending() {
    // The null entry hides an outer dialog's modal run for the duration, so Dialog::postKey drops
    // keys that arrive inside this pump.
    Scope wait(*this, nullptr);
    return pumpOnce();
}

bool EventLoop::pumpOnce() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!bound_) {
            uiThread_ = std::this_thread::get_id();
            bound_ = true;
        }
    }
    size_t count;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The count is fixed up front so that calls which post further calls cannot hold up the
        // timers: if three calls each post one more, three run now and three wait for the next
        // round.
        count = queue_.size();
    }
    for (size_t i = 0; i < count && !quitting(); ++i) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // A call may have pumped the loop itself and emptied the queue, leaving fewer entries
            // than were counted.
            if (queue_.empty()) {
                break;
            }
            queuedViews_ -= queue_.front().view ? 1 : 0;
            fn = std::move(queue_.front().fn);
            queue_.pop_front();
        }
        if (fn) {
            fn();
            signalSettled();
        }
    }
    if (!quitting()) {
        runDueTimers();
    }
    checkWatches();
    return !quitting();
}

void EventLoop::checkWatches() {
    std::vector<std::shared_ptr<Watch>> now;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& w : watches_) {
            if (!w->cancelled && !w->met_) {
                // Marked for the whole batch under the lock: from here until its condition has
                // been asked, the waiting caller may not return. The shared pointers in the batch
                // keep each watch alive meanwhile.
                w->checking = true;
                now.push_back(w);
            }
        }
    }
    if (now.empty()) {
        return;
    }
    bool wake = false;
    for (const auto& w : now) {
        const bool met = w->met();
        std::lock_guard<std::mutex> guard(lock_);
        w->checking = false;
        w->met_ = met;
        // A cancelled watch also needs the wake, because its caller has given up and is waiting
        // for checking to become false.
        wake = wake || met || w->cancelled;
    }
    if (wake) {
        watched_.notify_all();
    }
}

// Taking the lock first orders the wake after a waiter's look at what it waits for.
void EventLoop::signalSettled() {
    { std::lock_guard<std::mutex> guard(lock_); }
    settled_.notify_all();
}

bool EventLoop::awaitOnUiThread(std::function<bool()> met, Deadline deadline) {
    auto watch = std::make_shared<Watch>();
    watch->met = std::move(met);
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Registered before the empty post below, so the round which that post causes already
        // finds the watch.
        watches_.push_back(watch);
    }
    post([] {});  // a round that asks at once
    std::unique_lock<std::mutex> guard(lock_);
    auto settled = [&] { return watch->met_ || quit_; };
    if (deadline) {
        watched_.wait_until(guard, *deadline, settled);
    } else {
        watched_.wait(guard, settled);
    }
    watch->cancelled = true;
    // met may use what the caller holds: it must not be running when the caller goes on.
    watched_.wait(guard, [&] { return !watch->checking; });
    std::erase(watches_, watch);
    // The condition may have come true in a check that was still running when the deadline passed;
    // that counts as success.
    return watch->met_;
}

bool EventLoop::awaitCall(const std::function<bool()>& ready) {
    std::unique_lock<std::mutex> guard(lock_);
    settled_.wait(guard, [&] { return ready() || quit_; });
    // Asked again because quit_ also ends the wait; a result that is ready is reported even when
    // the loop has quit. As ready runs under lock_, it must not call loop functions that take the
    // lock.
    return ready();
}

void EventLoop::waitForPost(uint32_t ms) {
    std::unique_lock<std::mutex> guard(lock_);
    posted_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return !queue_.empty() || quit_; });
}

void EventLoop::waitForView(uint32_t ms) {
    std::unique_lock<std::mutex> guard(lock_);
    // Other posts signal the same variable, but the count is still 0 then and the wait goes on.
    posted_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return queuedViews_ != 0 || quit_; });
}

void EventLoop::idle() {
    uint32_t wait = kLookAgainMs;
    bool haveTimer = false;
    uint32_t untilTimer = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!queue_.empty() || quit_) {
            return;
        }
        uint32_t now = plat::clock().tickMs();
        for (const auto& t : timers_) {
            uint32_t left = reached(t.due, now) ? 0 : t.due - now;
            // Keeps the shortest time left. Timers due in 30 and 250 ms give a real-time wait of
            // 30; a single one at 250 is cut to the 100 ms limit, and an overdue one gives 0,
            // which skips the wait.
            untilTimer = haveTimer ? std::min(untilTimer, left) : left;
            haveTimer = true;
        }
    }
    if (haveTimer && untilTimer == 0) {
        return;
    }
    // Under a virtual clock the time to the next timer passes at once, after a short look for
    // input from other threads.
    auto* virtualClock = dynamic_cast<VirtualClock*>(&plat::clock());
    if (virtualClock) {
        wait = 1;
    } else if (haveTimer) {
        wait = std::min(wait, untilTimer);
    }
    if (backend_) {
        backend_->waitEvents(wait);
        checkWatches();  // native input may have changed what a watch looks at
    } else {
        waitForPost(wait);
    }
    if (virtualClock && haveTimer) {
        std::lock_guard<std::mutex> guard(lock_);
        // A post that came in during the short wait must run before time moves on. Otherwise the
        // clock jumps straight to the next timer, even one 5000 ms away.
        if (queue_.empty()) {
            virtualClock->advance(untilTimer);
        }
    }
}

bool EventLoop::pumpUntil(const std::function<bool()>& done) {
    Scope wait(*this, nullptr);
    return pumpRounds(done);
}

bool EventLoop::runModal(Dialog* dialog, const std::function<bool()>& done) {
    Scope modal(*this, dialog);
    return pumpRounds(done);
}

bool EventLoop::pumpRounds(const std::function<bool()>& done) {
    // A condition that already holds runs no round. It is asked again right after each round, so
    // the pump does not sleep once the work is done.
    while (!done()) {
        if (!pumpOnce()) {
            return false;
        }
        if (done()) {
            break;
        }
        idle();
    }
    // A quit outweighs a condition that has come true, so the result is false when both apply.
    return !quitting();
}

void EventLoop::quit(int code) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
        quitCode_ = code;
    }
    // Each of the three variables may have threads waiting on it with quit_ in their condition;
    // leaving one out could block its waiters for good.
    posted_.notify_all();
    settled_.notify_all();
    watched_.notify_all();
    if (backend_) {
        backend_->wake();
    }
}

bool EventLoop::quitting() const {
    std::lock_guard<std::mutex> guard(lock_);
    return quit_;
}

int EventLoop::quitCode() const {
    std::lock_guard<std::mutex> guard(lock_);
    return quitCode_;
}

void EventLoop::resetQuit() {
    // Calls still queued at the quit are kept and run at the next pump. A sent call whose caller
    // has given up is marked as dropped, so it does not touch that caller's function, which may be
    // gone.
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = false;
    quitCode_ = 0;
}

namespace {
Backend* installed = nullptr;
}

Backend* backend() { return installed; }

void installBackend(Backend* b) {
    installed = b;
    loop().setBackend(b);
    // The installing thread becomes the user-interface thread, so this must be called on the
    // thread that will pump. A null backend binds it too and leaves the loop to its own condition
    // variables.
    loop().bindToCurrentThread();
}

}  // namespace plat::ui
