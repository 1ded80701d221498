/*
 * Keeps what the jobs show so that a test can read it during or after a phase. Jobs write from
 * their own threads, so each method holds the object's mutex and the readers return copies. The
 * mutex is not recursive: a method that called another one of the same object while holding it
 * would deadlock.
 */
#include "tests/integration/engine/support/recording_views.h"

#include <cstdlib>

namespace integration {

void RecordingBox::SetDisabledColors(uint32_t text, uint32_t back) {
    std::lock_guard<std::mutex> hold(lock_);
    text_ = text;
    back_ = back;
}

void RecordingBox::SetWindowText(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    // Colours are recorded with a text, so they must be set before it; a colour change alone adds
    // no entry.
    shown_.push_back({text_, back_, text});
}

std::vector<Shown> RecordingBox::shown() const {
    std::lock_guard<std::mutex> hold(lock_);
    return shown_;
}

Shown RecordingBox::result() const {
    std::lock_guard<std::mutex> hold(lock_);
    if (shown_.empty()) return {};
    const bool reset = shown_.back().back == kGrey && shown_.back().boxText.empty();
    // With a green result followed by an empty grey text, the green entry is returned. A reset
    // that stands alone is returned itself.
    if (reset && shown_.size() >= 2) return shown_[shown_.size() - 2];
    return shown_.back();
}

bool RecordingBox::resetAfterRemoval() const {
    std::lock_guard<std::mutex> hold(lock_);
    return !shown_.empty() && shown_.back().text == kBlue && shown_.back().back == kGrey &&
           shown_.back().boxText.empty();
}

void RecordingBox::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    // The current colours stay, so a text shown before new colours are set is recorded with the
    // old ones.
    shown_.clear();
}

void RecordingList::UpdateInfoList(const std::string& text, bool remove) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!remove) {
        lines_.push_back(text);
        return;
    }
    // Removal is by beginning: "Good:" takes away each line that starts so, whatever number
    // follows.
    std::erase_if(lines_, [&](const std::string& line) { return line.rfind(text, 0) == 0; });
}

std::vector<std::string> RecordingList::lines() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
}

// For the label "Good:" the line "Good: 12" gives 12. A line without a number after the label
// gives 0, not -1.
int RecordingList::counter(const std::string& label) const {
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::string& line : lines_)
        if (line.rfind(label, 0) == 0) return std::atoi(line.c_str() + label.size());
    return -1;
}

void RecordingList::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.clear();
}

}  // namespace integration
