// Stand-ins for the window's slot boxes and information list that keep what the jobs showed.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/sequencer/slot_view.h"

namespace integration {

inline constexpr uint32_t kBlack = RGB(0, 0, 0), kYellow = RGB(255, 255, 0), kGreen = RGB(0, 255, 0),
                          kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGrey = RGB(128, 128, 128);

struct Shown {
    uint32_t text = 0;
    uint32_t back = 0;
    std::string boxText;
};

// One slot's box: every text it was given, with the colours it had then.
class RecordingBox : public CSlotBoxView {
public:
    void SetDisabledColors(uint32_t text, uint32_t back) override;
    void SetWindowText(const std::string& text) override;

    std::vector<Shown> shown() const;
    // The result the job showed: its last text before the box was reset on the drive's removal.
    Shown result() const;
    // True when the job's last change was the reset that follows the drive's removal.
    bool resetAfterRemoval() const;
    void clear();

private:
    mutable std::mutex lock_;
    uint32_t text_ = 0, back_ = 0;
    std::vector<Shown> shown_;
};

class RecordingList : public CInfoListView {
public:
    void UpdateInfoList(const std::string& text, bool remove) override;
    std::vector<std::string> lines() const;
    // The number after the line that begins with label ("Good:"), or -1 without such a line.
    int counter(const std::string& label) const;
    void clear();

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

}  // namespace integration
