/*
 * Changes made by jobs are wrapped as closures and passed through carry, which runs them at once
 * on the user-interface thread or posts them to the window. One mutex guards the window pointer
 * and the held flag, and a condition variable wakes waiting jobs when either changes.
 */
#include "app/window/window_views.h"

#include "app/window/main_window.h"

// The colours change with the text, on the user-interface thread, so that every look the box
// shows is one the job gave it.
void CSlotBoxAdapter::SetDisabledColors(uint32_t text, uint32_t back) {
    views_->carry([box = box_, text, back] {
        box->SetDisabledColors(text, back);
        box->invalidate();
    });
}

void CSlotBoxAdapter::SetWindowText(const std::string& text) {
    // The text is captured by copy because the closure may run after the caller's string is gone.
    views_->carry([box = box_, text] { box->setText(text); });
}

CWindowViews::CWindowViews(plat::ui::Dialog& window, std::array<CSlotStatusEdit, 16>& boxes,
                           plat::ui::ListBox& list)
    : window_(&window), list_(list) {
    for (size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i].views_ = this;
        boxes_[i].box_ = &boxes[i];
        views_[i] = &boxes_[i];
    }
}

void CWindowViews::UpdateInfoList(const std::string& text, bool remove) {
    carry([this, text, remove] { ::UpdateInfoList(list_, text, remove ? 1 : 0); });
}

void CWindowViews::carry(std::function<void()> fn) {
    // This path skips the lock and the wait, so holding the jobs does not block the window's own
    // thread.
    if (plat::ui::loop().onUiThread()) {
        fn();
        return;
    }
    std::unique_lock<std::mutex> guard(lock_);
    // Detaching ends the wait too; otherwise a held job would sleep on after the window went.
    released_.wait(guard, [this] { return !held_ || window_ == nullptr; });
    if (window_ != nullptr) {
        // Posting under the lock keeps detach from clearing the pointer between the test and its
        // use.
        window_->postViewToSelf(std::move(fn));
    }
}

void CWindowViews::detach() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        window_ = nullptr;
    }
    released_.notify_all();
}

void CWindowViews::holdJobs() {
    std::lock_guard<std::mutex> guard(lock_);
    held_ = true;
}

void CWindowViews::releaseJobs() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        held_ = false;
    }
    released_.notify_all();
}
