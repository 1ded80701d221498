// The worker pool of one phase of a Start: a fixed set of threads fed from one queue of jobs.
// Workers take every queued job before they honour the stop, so a phase ends when all of its jobs
// have ended.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/work_item/work_item.h"
#include "platform/sync/sync.h"

class CThreadPool;

struct TPoolThreadParam {
    CThreadPool* Pool;
    int Value;
    uint8_t Index;
};

class CThreadPool {
public:
    CThreadPool() = default;
    virtual ~CThreadPool() = default;
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    // Starts n workers (4 MB stacks); values, when given, holds one int per worker.
    bool Create(int n, const int* values = nullptr);
    // False, and the item not taken, when the pool has no queue (before Create or after the stop).
    bool InsertWorkItem(WorkItem* item);
    WorkItem* GetWorkItem();
    // Stops the workers once the queue is empty, waits for them, destroys jobs never taken.
    int StopAndWait();

private:
    friend int ThreadFun_PoolWorker(TPoolThreadParam* param);
    void Release();

    std::vector<plat::Thread> Threads;
    int ThreadCount = 0;
    std::unique_ptr<plat::ManualResetEvent> StopEvent;
    std::unique_ptr<plat::Semaphore> WorkSemaphore;
    std::unique_ptr<plat::RecursiveLock> QueueLock;
    std::unique_ptr<std::deque<WorkItem*>> Queue;
};

int ThreadFun_PoolWorker(TPoolThreadParam* param);
