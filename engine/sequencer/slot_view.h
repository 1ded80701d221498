// What a job shows of its slot: the text and colours of the slot's status box and the lines of
// the test-information list. The main window implements both; jobs call them from worker threads
// and the window carries each change over to its own thread.
#pragma once

#include <cstdint>
#include <string>

// Windows colour values, 0x00BBGGRR.
constexpr uint32_t RGB(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

class CSlotBoxView {
public:
    virtual void SetDisabledColors(uint32_t text, uint32_t back) = 0;
    virtual void SetWindowText(const std::string& text) = 0;

protected:
    ~CSlotBoxView() = default;
};

class CInfoListView {
public:
    // Adds a line, or (remove set) removes every line that begins with text.
    virtual void UpdateInfoList(const std::string& text, bool remove) = 0;

protected:
    ~CInfoListView() = default;
};
