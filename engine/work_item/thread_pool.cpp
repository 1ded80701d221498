/*
 * Feeds queued jobs to a fixed set of threads: the semaphore counts the jobs waiting, the lock
 * guards the queue, and the stop event ends the workers once no job is left. Create must come
 * before InsertWorkItem, and StopAndWait tears everything down, after which Create can build the
 * pool again.
 */
#include "engine/work_item/thread_pool.h"

#include <mutex>

bool CThreadPool::Create(int n, const int* values) {
    Queue = std::make_unique<std::deque<WorkItem*>>();
    WorkSemaphore = std::make_unique<plat::Semaphore>(0, 0x7FFFFFFF);
    StopEvent = std::make_unique<plat::ManualResetEvent>(false);
    QueueLock = std::make_unique<plat::RecursiveLock>();
    Threads.clear();
    Threads.resize(n > 0 ? n : 0);
    ThreadCount = static_cast<int>(Threads.size());
    for (int i = 0; i < ThreadCount; ++i) {
        // The worker owns its parameter block and deletes it on exit; Create deletes it only when
        // the thread did not start.
        auto* param = new TPoolThreadParam{this, values ? values[i] : 0, static_cast<uint8_t>(i)};
        if (!Threads[i].start([param] { ThreadFun_PoolWorker(param); }, 0x400000)) {
            delete param;
            // Limits the joins to threads that really started: a failure at index 2 joins 0 and 1.
            ThreadCount = i;
            StopAndWait();
            return false;
        }
    }
    return true;
}

// A pool whose workers were stopped (or never started) has no queue: nothing is taken.
bool CThreadPool::InsertWorkItem(WorkItem* item) {
    if (!Queue) return false;
    {
        std::lock_guard<plat::RecursiveLock> guard(*QueueLock);
        Queue->push_back(item);
    }
    // Released after the push, so that a woken worker finds the job in the queue.
    return WorkSemaphore->release(1);
}

WorkItem* CThreadPool::GetWorkItem() {
    std::lock_guard<plat::RecursiveLock> guard(*QueueLock);
    if (Queue->empty()) return nullptr;
    WorkItem* item = Queue->front();
    Queue->pop_front();
    return item;
}

int ThreadFun_PoolWorker(TPoolThreadParam* param) {
    CThreadPool* pool = param->Pool;
    // The semaphore comes first in the wait: a worker woken while both are signalled takes the
    // queued job before it honours the stop.
    for (;;) {
        int which = plat::waitAny({pool->WorkSemaphore.get(), pool->StopEvent.get()}, plat::kInfinite);
        if (which != 0) break;
        if (WorkItem* item = pool->GetWorkItem()) item->DoWork(param);
    }
    delete param;
    return 0;
}

int CThreadPool::StopAndWait() {
    if (!StopEvent) return 0;
    StopEvent->set();
    for (int i = 0; i < ThreadCount; ++i) Threads[i].join();
    while (WorkItem* item = GetWorkItem()) item->Destroy();
    // Only after the joins, because the workers use the semaphore, event and queue through the
    // pool.
    Release();
    return 0;
}

void CThreadPool::Release() {
    Threads.clear();
    ThreadCount = 0;
    Queue.reset();
    WorkSemaphore.reset();
    StopEvent.reset();
    QueueLock.reset();
}
