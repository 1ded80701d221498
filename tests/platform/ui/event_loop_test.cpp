/*
 * Checks the event loop that the dialogs rest on: posted calls, synchronous calls from other
 * threads, timers, quitting, waits and pauses. The test's own thread acts as the user-interface
 * thread, so queued work runs when the test pumps. Timers follow a virtual clock, which lets long
 * delays pass without real waiting. A worker that waits for the loop has to be served by pumping
 * before it is joined.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/event_loop.h"
#include "tests/platform/ui/ui_fixture.h"

using plat::ui::loop;

namespace {

// Notes the virtual time of each call along with the id, so tests can check exact ticks and not
// just the order.
struct TimerLog : plat::ui::TimerTarget {
    std::vector<std::pair<int, uint32_t>> fired;  // id, virtual tick
    void onTimer(int id) override { fired.emplace_back(id, plat::clock().tickMs()); }
};

}  // namespace

using EventLoopTest = UiTest;

TEST_F(EventLoopTest, PostedCallsRunInOrderAndCallsPostedWhilePumpingWaitForTheNextPump) {
    std::vector<int> order;
    loop().post([&] {
        order.push_back(1);
        // Queued while the first pump is busy, so it stays for the second one: the order is 1, 2
        // after one pump and 1, 2, 3 after two. A call that keeps posting itself therefore cannot
        // hold a pump forever.
        loop().post([&] { order.push_back(3); });
    });
    loop().post([&] { order.push_back(2); });
    EXPECT_TRUE(loop().pumpPending());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop().pumpPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(EventLoopTest, SynchronousCallFromAWorkerRunsOnTheUserInterfaceThreadAndReturnsItsResult) {
    std::thread::id ranOn;
    // Zero means no answer yet; the pump below waits for anything else.
    std::atomic<int> result{0};
    std::thread worker([&] {
        result = loop().invoke([&] {
            ranOn = std::this_thread::get_id();
            return 42;
        });
    });
    // The worker blocks in invoke() until this pump runs its call, so the join has to come after
    // it.
    loop().pumpUntil([&] { return result.load() != 0; });
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(EventLoopTest, SynchronousCallOnTheUserInterfaceThreadRunsAtOnce) {
    // Were the call queued here, the thread would wait for a pump that only it can do.
    EXPECT_EQ(loop().invoke([] { return 7; }), 7);
}

// Timer 1026 is due at 1000, 2000 and 3000, timer 1025 at 3000. Both share the last tick, so the
// third entry is checked by its time and not by its id.
TEST_F(EventLoopTest, TimersFireByIdAfterTheirTimeAndRepeatUntilKilled) {
    TimerLog log;
    uint32_t start = plat::clock().tickMs();
    loop().setTimer(&log, 1025, 3000);
    loop().setTimer(&log, 1026, 1000);
    loop().pumpUntil([&] { return log.fired.size() >= 4; });
    ASSERT_GE(log.fired.size(), 4u);
    EXPECT_EQ(log.fired[0], std::make_pair(1026, start + 1000));
    EXPECT_EQ(log.fired[1], std::make_pair(1026, start + 2000));
    EXPECT_EQ(log.fired[2].second, start + 3000);
    loop().killTimer(&log, 1025);
    loop().killTimer(&log, 1026);
    size_t seen = log.fired.size();
    // Ten seconds would be enough for both timers to fire again if either were still set.
    clock_.advance(10000);
    loop().pumpPending();
    EXPECT_EQ(log.fired.size(), seen);
}

TEST_F(EventLoopTest, SettingATimerAgainRestartsIt) {
    TimerLog log;
    uint32_t start = plat::clock().tickMs();
    loop().setTimer(&log, 1026, 2000);
    clock_.advance(1500);
    // The same target and id replace the old timer: it fires at 1500 + 4000 = 5500, not at 2000.
    loop().setTimer(&log, 1026, 4000);
    loop().pumpUntil([&] { return !log.fired.empty(); });
    EXPECT_EQ(log.fired.at(0).second, start + 1500 + 4000);
}

TEST_F(EventLoopTest, TimersOfADestroyedTargetNeverFire) {
    auto log = std::make_unique<TimerLog>();
    loop().setTimer(log.get(), 1, 10);
    // After the reset this address serves as a key for the lookup and must not be followed.
    plat::ui::TimerTarget* gone = log.get();
    log.reset();
    EXPECT_FALSE(loop().hasTimer(gone, 1));
}

TEST_F(EventLoopTest, WorkerThreadsMaySetTimers) {
    TimerLog log;
    // The thread is joined before any pump, so setting a timer does not wait for the loop.
    std::thread([&] { loop().setTimer(&log, 200, 50); }).join();
    loop().pumpUntil([&] { return !log.fired.empty(); });
    EXPECT_EQ(log.fired.at(0).first, 200);
}

TEST_F(EventLoopTest, QuitEndsEveryPumpAndStaysUntilReset) {
    int nestedResult = -1;
    loop().post([&] {
        loop().post([] { loop().quit(3); });
        // The condition cannot come true, so only the quit ends this pump. The outer one then
        // stops as well, and pumping reports false until resetQuit().
        nestedResult = loop().pumpUntil([] { return false; }) ? 1 : 0;
    });
    EXPECT_FALSE(loop().pumpUntil([] { return false; }));
    EXPECT_EQ(nestedResult, 0);
    EXPECT_EQ(loop().quitCode(), 3);
    EXPECT_FALSE(loop().pumpPending());
    loop().resetQuit();
    EXPECT_TRUE(loop().pumpPending());
}

// No post wakes the loop here; it has to look at the condition again on its own.
TEST_F(EventLoopTest, PumpUntilSeesAConditionThatAnotherThreadMakesTrueWithoutPosting) {
    std::atomic<bool> done{false};
    std::thread worker([&] { done = true; });
    EXPECT_TRUE(loop().pumpUntil([&] { return done.load(); }));
    worker.join();
}

TEST_F(EventLoopTest, AfterQuitASynchronousCallFromAWorkerIsDroppedInsteadOfWaitingForever) {
    loop().quit();
    int ran = 0;
    std::atomic<int> result{-1};
    std::thread worker([&] { result = loop().invoke([&] { return ++ran; }); });
    worker.join();
    // The caller gets 0, an empty result, and not the -1 it began with. The call is discarded, not
    // kept: ran is still 0 after the loop is pumped again.
    EXPECT_EQ(result, 0);
    loop().resetQuit();
    loop().pumpPending();
    EXPECT_EQ(ran, 0);
}

// Another thread waits for a state of the user-interface thread: it wakes on the round that
// makes it true, gives up at its deadline, and is let go by a quit.
TEST_F(EventLoopTest, AWaitOnTheUserInterfaceThreadEndsWithTheRoundThatMeetsIt) {
    int rounds = 0;
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = loop().awaitOnUiThread([&] { return ++rounds >= 3; }) ? 1 : 0; });
    while (result == -1) {
        // The empty post gives each pump something to handle while the waiter's condition is asked
        // on this thread.
        loop().post([] {});
        loop().pumpPending();
    }
    waiter.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rounds, 3);  // not asked again once met

    struct Case {
        const char* title;
        bool quit;
    };
    for (const Case& c : {Case{"deadline", false}, Case{"quit", true}}) {
        SCOPED_TRACE(c.title);
        std::atomic<int> met{-1};
        // The quit case gets a deadline a minute away, so a prompt end must come from the quit.
        // The other case gives up after 50 milliseconds of real time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.quit ? 60000 : 50);
        std::thread never([&] { met = loop().awaitOnUiThread([] { return false; }, deadline) ? 1 : 0; });
        if (c.quit) loop().quit();
        while (met == -1) loop().pumpPending();
        never.join();
        EXPECT_EQ(met, 0);
        // Quit outlasts the pumps, so it is cleared before the next case.
        loop().resetQuit();
    }
}

// During a pause the posted view changes run in their order; every other post and the timers
// wait for the next pump, and the pause lasts its time.
TEST_F(EventLoopTest, APauseShowsTheViewChangesAndHandlesNothingElse) {
    std::vector<std::string> ran;
    TimerLog timers;
    loop().setTimer(&timers, 7, 10);
    loop().post([&] { ran.push_back("click"); });
    loop().postView([&] { ran.push_back("text 1"); });
    std::thread worker([&] { loop().postView([&] { ran.push_back("text 2"); }); });
    // Joined without pumping, so postView() does not wait for its change to be shown.
    worker.join();
    const uint32_t start = clock_.tickMs();
    // The click was queued first and the timer falls due 10 ms into the 200, yet both are held
    // back, while the two view changes run in the order posted.
    loop().paintFor(200);
    EXPECT_EQ(clock_.tickMs() - start, 200u);
    EXPECT_EQ(ran, (std::vector<std::string>{"text 1", "text 2"}));
    EXPECT_TRUE(timers.fired.empty());
    loop().pumpPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"text 1", "text 2", "click"}));
    // Twenty periods have gone by, but the late timer fires once and does not make up for the
    // missed ones.
    EXPECT_EQ(timers.fired.size(), 1u);
    loop().killTimers(&timers);
}
