// The message loop of the user-interface thread: posted calls, synchronous calls from other
// threads, timers by (target, id), "pump what is pending", "pump until" and quit. Modal runs and
// the waits of the system are nested pumps of this one loop.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace plat::ui {

class Backend;
class Dialog;

// Something that owns timers (a window). Its timers die with it.
class TimerTarget {
public:
    virtual void onTimer(int id) = 0;

protected:
    TimerTarget() = default;
    ~TimerTarget();
    TimerTarget(const TimerTarget&) = delete;
    TimerTarget& operator=(const TimerTarget&) = delete;
};

class EventLoop;

// A call sent to the user-interface thread: pending, then running and done, or dropped.
template <class R>
class SentCall {
public:
    // The loop's side: true when the call may run (it was not dropped).
    bool begin() {
        int pending = kPending;
        return state_.compare_exchange_strong(pending, kRunning);
    }
    template <class F>
    void finish(F& f) {
        if constexpr (std::is_void_v<R>) {
            f();
            promise_.set_value();
        } else {
            promise_.set_value(f());
        }
    }
    // The caller's side.
    R wait(EventLoop& loop);

private:
    static constexpr int kPending = 0, kRunning = 1, kDropped = 2;
    std::atomic<int> state_{kPending};
    std::promise<R> promise_;
    std::future<R> future_ = promise_.get_future();
};

class EventLoop {
public:
    // The loop belongs to the thread that bound it; until a thread binds it (installing a backend
    // or pumping does), every thread counts as the user-interface thread.
    void bindToCurrentThread();
    bool onUiThread() const;

    // Runs fn on the user-interface thread at its next pump. Any thread.
    void post(std::function<void()> fn);
    // The same for a change of what a window shows and nothing else: it runs in order with the
    // other posts, and also during paintFor.
    void postView(std::function<void()> fn);
    // On the user-interface thread: lets ms pass (on plat::clock()) while the windows keep
    // showing: the posted view changes run and the backend repaints; no input, other post or
    // timer is handled meanwhile.
    void paintFor(uint32_t ms);

    // Runs f on the user-interface thread and returns its result, as a sent message does: at once
    // on that thread, else the caller waits until the loop has run it. Once the loop has quit, a
    // call that has not begun to run is dropped and the caller gets a default result.
    template <class F>
    auto invoke(F&& f) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if (onUiThread()) {
            return f();
        }
        auto call = std::make_shared<SentCall<R>>();
        post([call, &f] {
            if (call->begin()) {
                call->finish(f);
            }
        });
        return call->wait(*this);
    }

    // Periodic timer `id` of target, first firing ms from now; setting it again restarts it.
    // Timers fire only while the loop pumps, after the posted calls. Any thread.
    void setTimer(TimerTarget* target, int id, uint32_t ms);
    void killTimer(TimerTarget* target, int id);
    void killTimers(TimerTarget* target);
    bool hasTimer(TimerTarget* target, int id) const;

    // Runs the calls posted before it began and the timers that are due. False once quit.
    // A wait of the system: keys dispatched inside it are not translated.
    bool pumpPending();
    // Pumps, waiting between rounds for input, a post or the next timer, until done() holds
    // (true) or quit (false). done is checked after every round, and at least every 100 ms for a
    // condition that another thread makes true without posting. A wait of the system, like
    // pumpPending.
    bool pumpUntil(const std::function<bool()>& done);
    // Waits for input, a post or the next timer (without running them), at most 100 ms.
    void waitForInput() { idle(); }

    // Off the user-interface thread: blocks until met() holds there, asked on that thread once at
    // once and then after every round of the loop (posted calls, timers, native input). False when
    // the loop quit or the deadline passed first; met is not asked again after the return.
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;
    bool awaitOnUiThread(std::function<bool()> met, Deadline deadline = std::nullopt);
    // Off the user-interface thread: blocks until ready() or quit (true when ready). ready is asked
    // under the loop's lock, again after every call the loop has run and on quit.
    bool awaitCall(const std::function<bool()>& ready);
    // The modal run of a dialog: pumps until done() or quit, translating keys for the dialog.
    bool runModal(Dialog* dialog, const std::function<bool()>& done);

    // Ends every pump, modal run and the main run; stays set until resetQuit.
    void quit(int code = 0);
    bool quitting() const;
    int quitCode() const;
    void resetQuit();

    // The dialog whose modal run is the innermost pump (keys are translated for it); nullptr while
    // a wait of the system pumps.
    Dialog* translatingFor() const { return translating_.empty() ? nullptr : translating_.back(); }
    // Marks the code it encloses as a wait of the system (what pumpPending and pumpUntil already
    // are): keys dispatched inside are not translated.
    class WaitScope {
    public:
        explicit WaitScope(EventLoop& loop) : loop_(loop) { loop_.translating_.push_back(nullptr); }
        ~WaitScope() { loop_.translating_.pop_back(); }
        WaitScope(const WaitScope&) = delete;
        WaitScope& operator=(const WaitScope&) = delete;

    private:
        EventLoop& loop_;
    };

    // The backend that is woken on posts and that waits for native input; nullptr for none.
    void setBackend(Backend* backend);
    Backend* backend() const { return backend_; }
    // Waits up to ms for a post (what a backend without native input does).
    void waitForPost(uint32_t ms);
    // Waits up to ms for a posted view change (what such a backend does in paintFor).
    void waitForView(uint32_t ms);

private:
    struct Timer {
        TimerTarget* target;
        int id;
        uint32_t period;
        uint32_t due;  // on the wrapping millisecond tick of plat::clock()
    };
    class Scope;
    struct Watch {
        std::function<bool()> met;
        bool checking = false;
        bool cancelled = false;
        bool met_ = false;
    };
    void checkWatches();
    void signalSettled();
    void runDueTimers();
    void idle();
    bool pumpOnce();
    bool pumpRounds(const std::function<bool()>& done);

    mutable std::mutex lock_;
    std::condition_variable posted_;
    // Signalled after each call the loop has run and on quit, for the threads that wait for a sent
    // call.
    std::condition_variable settled_;
    // Signalled when a watch is met or let go and on quit, for the threads that wait on a watch:
    // the rounds in which nothing they wait for happened do not wake them.
    std::condition_variable watched_;
    std::vector<std::shared_ptr<Watch>> watches_;
    struct Posted {
        std::function<void()> fn;
        bool view = false;
    };
    void enqueue(Posted posted);
    void runViews();
    std::deque<Posted> queue_;
    size_t queuedViews_ = 0;
    std::vector<Timer> timers_;
    std::thread::id uiThread_;
    bool bound_ = false;
    bool quit_ = false;
    int quitCode_ = 0;
    std::vector<Dialog*> translating_;
    Backend* backend_ = nullptr;
};

// The process's loop.
EventLoop& loop();

template <class R>
R SentCall<R>::wait(EventLoop& loop) {
    auto ready = [this] { return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    if (!loop.awaitCall(ready)) {
        int pending = kPending;
        if (state_.compare_exchange_strong(pending, kDropped)) {
            return R();
        }
    }
    // A call that began before the quit runs to its end.
    return future_.get();
}

}  // namespace plat::ui
