/*
 * Checks how CThreadPool runs, refuses and disposes of jobs over its cycle of Create,
 * InsertWorkItem and StopAndWait. Each job notes its run or its destruction in a Tally owned by
 * the test and then deletes itself. The tests read the tally after StopAndWait has returned, when
 * no job is left to change it.
 */
#include "engine/work_item/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The two sets are guarded by lock, while the counters are atomic. The tests declare it before the
// pool, so it outlives the pool and the jobs that refer to it.
struct Tally {
    std::atomic<int> ran{0};
    std::atomic<int> destroyed{0};
    std::mutex lock;
    std::set<int> values;
    std::set<std::thread::id> threads;
};

// A job that records where and with which worker value it ran, then frees itself.
class RecordingItem final : public WorkItem {
public:
    explicit RecordingItem(Tally& t, int sleepMs = 0) : tally_(t), sleepMs_(sleepMs) {}
    void DoWork(void* threadParam) override {
        if (sleepMs_) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs_));
        {
            std::lock_guard<std::mutex> g(tally_.lock);
            tally_.values.insert(static_cast<TPoolThreadParam*>(threadParam)->Value);
            tally_.threads.insert(std::this_thread::get_id());
        }
        // Counted before the delete, because tally_ is a member of the item.
        ++tally_.ran;
        delete this;
    }
    void Destroy() override {
        ++tally_.destroyed;
        delete this;
    }

private:
    Tally& tally_;
    int sleepMs_;
};

TEST(ThreadPool, EveryQueuedJobRunsEvenWhenTheStopComesBeforeTheWorkersTakeThem) {
    for (int round = 0; round < 20; ++round) {
        Tally tally;
        CThreadPool pool;
        ASSERT_TRUE(pool.Create(5));
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(pool.InsertWorkItem(new RecordingItem(tally)));
        EXPECT_EQ(pool.StopAndWait(), 0);
        EXPECT_EQ(tally.ran, 5);
        EXPECT_EQ(tally.destroyed, 0);
    }
}

TEST(ThreadPool, JobsRunAtTheSameTimeOnTheirOwnWorkers) {
    Tally tally;
    CThreadPool pool;
    ASSERT_TRUE(pool.Create(16));
    // The sleep keeps each worker busy while the others take theirs; without it a quick worker
    // could run two jobs and fewer than 16 thread ids would be seen.
    for (int i = 0; i < 16; ++i) pool.InsertWorkItem(new RecordingItem(tally, 50));
    pool.StopAndWait();
    EXPECT_EQ(tally.ran, 16);
    EXPECT_EQ(tally.threads.size(), 16u);
}

TEST(ThreadPool, MoreJobsThanWorkersAllRun) {
    Tally tally;
    CThreadPool pool;
    ASSERT_TRUE(pool.Create(3));
    for (int i = 0; i < 40; ++i) pool.InsertWorkItem(new RecordingItem(tally));
    pool.StopAndWait();
    EXPECT_EQ(tally.ran, 40);
    // An upper bound only, as quick workers may leave nothing for a slower one.
    EXPECT_LE(tally.threads.size(), 3u);
}

TEST(ThreadPool, WorkersReceiveTheirValues) {
    Tally tally;
    CThreadPool pool;
    const int values[4] = {7, 8, 9, 10};
    ASSERT_TRUE(pool.Create(4, values));
    for (int i = 0; i < 4; ++i) pool.InsertWorkItem(new RecordingItem(tally, 50));
    pool.StopAndWait();
    EXPECT_EQ(tally.values, (std::set<int>{7, 8, 9, 10}));
}

TEST(ThreadPool, JobsNeverTakenAreDestroyedByTheStop) {
    Tally tally;
    CThreadPool pool;
    // With no workers the jobs stay queued until the stop, which has to call Destroy on both.
    ASSERT_TRUE(pool.Create(0));
    pool.InsertWorkItem(new RecordingItem(tally));
    pool.InsertWorkItem(new RecordingItem(tally));
    pool.StopAndWait();
    EXPECT_EQ(tally.ran, 0);
    EXPECT_EQ(tally.destroyed, 2);
}

TEST(ThreadPool, APoolIsMadeAnewForEveryPhase) {
    Tally tally;
    CThreadPool pool;
    for (int phase = 0; phase < 3; ++phase) {
        ASSERT_TRUE(pool.Create(2));
        pool.InsertWorkItem(new RecordingItem(tally));
        pool.InsertWorkItem(new RecordingItem(tally));
        pool.StopAndWait();
    }
    EXPECT_EQ(tally.ran, 6);
}

TEST(ThreadPool, APoolWithoutWorkersTakesNoJob) {
    Tally tally;
    CThreadPool pool;
    RecordingItem* item = new RecordingItem(tally);
    EXPECT_FALSE(pool.InsertWorkItem(item)) << "never created";
    ASSERT_TRUE(pool.Create(1));
    pool.StopAndWait();
    // A refused job still belongs to the caller, which is why the same item can be offered twice
    // and is destroyed by hand below.
    EXPECT_FALSE(pool.InsertWorkItem(item)) << "stopped";
    item->Destroy();
    EXPECT_EQ(tally.ran, 0);
}

}  // namespace
