#include "app/window/window_views.h"

#include <chrono>
#include <future>
#include <memory>

#include "app/window/main_window.h"
#include "platform/ui/event_loop.h"

namespace {
// How often a waiting job looks whether the loop has quit.
constexpr auto kQuitLook = std::chrono::milliseconds(20);
}  // namespace

void CSlotBoxAdapter::SetDisabledColors(uint32_t text, uint32_t back) {
    box_->SetDisabledColors(text, back);
    views_->carry([box = box_] { box->invalidate(); });
}

void CSlotBoxAdapter::SetWindowText(const std::string& text) {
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

void CWindowViews::carry(const std::function<void()>& fn) {
    if (plat::ui::loop().onUiThread()) {
        fn();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> made = done->get_future();
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (window_ == nullptr) {
            return;
        }
        window_->postToSelf([fn, done] {
            fn();
            done->set_value();
        });
    }
    // A call the window drops (it closed) breaks the promise, which ends the wait too.
    while (made.wait_for(kQuitLook) == std::future_status::timeout) {
        if (plat::ui::loop().quitting()) {
            return;
        }
    }
}

void CWindowViews::detach() {
    std::lock_guard<std::mutex> guard(lock_);
    window_ = nullptr;
}
