// A slot's job as the window queues it: the window knows which slots still have a job running,
// so that the Eject button never ejects a drive while its job works on it.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/window/run_progress.h"
#include "engine/work_item/specific_work_item.h"

class CTrackedWorkItem final : public WorkItem {
public:
    // running has bit slot set; it is cleared when the job has ended or was destroyed untaken.
    CTrackedWorkItem(SpecificWorkItem* job, uint8_t slot, std::atomic<uint32_t>& running)
        : job_(job), bit_(1u << slot), running_(running) {}

    void DoWork(void* threadParam) override {
        job_->DoWork(threadParam);
        running_ &= ~bit_;
        RunProgressJobEnded();
        delete this;
    }
    void Destroy() override {
        job_->Destroy();
        running_ &= ~bit_;
        delete this;
    }

private:
    ~CTrackedWorkItem() = default;
    SpecificWorkItem* job_;
    uint32_t bit_;
    std::atomic<uint32_t>& running_;
};
