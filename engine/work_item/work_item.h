// A job of the worker pool. A job owns itself: it ends its own life in DoWork or in Destroy.
#pragma once

class WorkItem {
public:
    virtual void DoWork(void* threadParam) = 0;
    virtual void Destroy() = 0;

protected:
    WorkItem() = default;
    ~WorkItem() = default;
};
