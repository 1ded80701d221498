#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/event_loop.h"
#include "tests/platform/ui/ui_fixture.h"

using plat::ui::loop;

namespace {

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
    std::atomic<int> result{0};
    std::thread worker([&] {
        result = loop().invoke([&] {
            ranOn = std::this_thread::get_id();
            return 42;
        });
    });
    loop().pumpUntil([&] { return result.load() != 0; });
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(EventLoopTest, SynchronousCallOnTheUserInterfaceThreadRunsAtOnce) {
    EXPECT_EQ(loop().invoke([] { return 7; }), 7);
}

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
    clock_.advance(10000);
    loop().pumpPending();
    EXPECT_EQ(log.fired.size(), seen);
}

TEST_F(EventLoopTest, SettingATimerAgainRestartsIt) {
    TimerLog log;
    uint32_t start = plat::clock().tickMs();
    loop().setTimer(&log, 1026, 2000);
    clock_.advance(1500);
    loop().setTimer(&log, 1026, 4000);
    loop().pumpUntil([&] { return !log.fired.empty(); });
    EXPECT_EQ(log.fired.at(0).second, start + 1500 + 4000);
}

TEST_F(EventLoopTest, TimersOfADestroyedTargetNeverFire) {
    auto log = std::make_unique<TimerLog>();
    loop().setTimer(log.get(), 1, 10);
    plat::ui::TimerTarget* gone = log.get();
    log.reset();
    EXPECT_FALSE(loop().hasTimer(gone, 1));
}

TEST_F(EventLoopTest, WorkerThreadsMaySetTimers) {
    TimerLog log;
    std::thread([&] { loop().setTimer(&log, 200, 50); }).join();
    loop().pumpUntil([&] { return !log.fired.empty(); });
    EXPECT_EQ(log.fired.at(0).first, 200);
}

TEST_F(EventLoopTest, QuitEndsEveryPumpAndStaysUntilReset) {
    int nestedResult = -1;
    loop().post([&] {
        loop().post([] { loop().quit(3); });
        nestedResult = loop().pumpUntil([] { return false; }) ? 1 : 0;
    });
    EXPECT_FALSE(loop().pumpUntil([] { return false; }));
    EXPECT_EQ(nestedResult, 0);
    EXPECT_EQ(loop().quitCode(), 3);
    EXPECT_FALSE(loop().pumpPending());
    loop().resetQuit();
    EXPECT_TRUE(loop().pumpPending());
}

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
    EXPECT_EQ(result, 0);
    loop().resetQuit();
    loop().pumpPending();
    EXPECT_EQ(ran, 0);
}
