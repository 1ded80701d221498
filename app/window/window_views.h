// What the jobs of a Start see of the window: one slot-box view per slot and the information
// list. Jobs call them from worker threads; each change is queued for the user-interface thread,
// in the order the jobs make them, and the job goes on without waiting (nothing a job does reads
// the window back), except while the window holds the jobs of a phase that it is starting. Once the loop quits or the window is going, changes are dropped; the window
// waits for its jobs to end before it goes.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "app/controls/slot_status_edit.h"
#include "engine/sequencer/slot_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CWindowViews;

class CSlotBoxAdapter final : public CSlotBoxView {
public:
    void SetDisabledColors(uint32_t text, uint32_t back) override;
    void SetWindowText(const std::string& text) override;

private:
    friend class CWindowViews;
    CWindowViews* views_ = nullptr;
    CSlotStatusEdit* box_ = nullptr;
};

class CWindowViews final : public CInfoListView {
public:
    CWindowViews(plat::ui::Dialog& window, std::array<CSlotStatusEdit, 16>& boxes, plat::ui::ListBox& list);
    CWindowViews(const CWindowViews&) = delete;
    CWindowViews& operator=(const CWindowViews&) = delete;

    // The sixteen slot views, slot i at entry i, as the jobs take them.
    CSlotBoxView* const* boxes() const { return views_.data(); }
    void UpdateInfoList(const std::string& text, bool remove) override;

    // Runs fn on the user-interface thread, in order with the changes queued before it; at once
    // on that thread.
    void carry(std::function<void()> fn);
    // The window is going: nothing is carried any more.
    void detach();
    // While held, a job waits at its first change until the window lets the phase's jobs go on:
    // the window shows the phase's information (with the day's counters) before any job of the
    // phase shows or counts anything, as when every change waited for the window.
    void holdJobs();
    void releaseJobs();

    // Slots whose job of the current phase has not ended (bit i = slot i). Kept here, with what
    // the jobs hold, so that it outlives a window that closes while jobs still run.
    std::atomic<uint32_t> RunningSlots{0};

private:
    std::mutex lock_;
    std::condition_variable released_;
    bool held_ = false;
    plat::ui::Dialog* window_;
    plat::ui::ListBox& list_;
    std::array<CSlotBoxAdapter, 16> boxes_;
    std::array<CSlotBoxView*, 16> views_{};
};
