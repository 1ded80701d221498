// The backend without a display. Tests drive it (see driver.h) and read the controls' state; with
// tracing on (the platform setting UI=headless) it prints each text change of a traced control,
// each line added to a traced list and each message box, so a scripted run is readable.
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/backend.h"

namespace plat::ui::headless {

struct MessageBoxRecord {
    std::string text;
    std::string caption;
    unsigned style = 0;
    int answer = 0;  // 0 while the box is open
};

class HeadlessBackend : public Backend {
public:
    struct Options {
        // Prints each text change of a traced control and each line added to a traced list.
        bool trace = false;
        // Prints each message box as it opens.
        bool traceBoxes = false;
        // A message box without a queued answer answers at once as an unasked box does, instead
        // of staying open until something clicks it.
        bool autoAnswer = false;
        Size screen{1024, 726};
    };

    HeadlessBackend();
    explicit HeadlessBackend(Options options, std::ostream* out = nullptr);
    ~HeadlessBackend() override;

    void opened(Dialog& dialog) override;
    void closing(Dialog& dialog) override;
    void dialogChanged(Dialog&) override {}
    void invalidate(Control&) override {}
    void textChanged(Control& control) override;
    void lineAdded(Control& control, const std::string& line) override;
    void waitEvents(uint32_t ms) override;
    void wake() override {}
    void waitPainting(uint32_t ms) override;
    Size screenSize() override { return options_.screen; }
    int captionHeight() override { return 18; }
    int trackPopupMenu(Dialog& owner, const std::vector<MenuItem>& items, Point at) override;

    void setScreenSize(Size s) { options_.screen = s; }
    void setAutoAnswer(bool on);
    // The next message box that opens is answered with this (queued in order).
    void answerNextMessageBox(int answer);
    // Every message box shown so far, with its answer once it closed.
    std::vector<MessageBoxRecord> messageBoxes() const;
    // The command the next popup menu returns (0: none chosen).
    void chooseNextPopup(int command);

private:
    void print(bool shown, const std::string& line);

    Options options_;
    std::ostream* out_;
    mutable std::mutex lock_;
    std::deque<int> answers_;
    std::vector<MessageBoxRecord> boxes_;
    std::vector<std::pair<Dialog*, size_t>> openBoxes_;
    int popupChoice_ = 0;
};

// Makes a backend from the platform settings (with UI=headless it prints the message boxes, and
// with Trace=all every change too; message boxes answered at once) and installs it for the
// process.
HeadlessBackend& installFromSettings();

}  // namespace plat::ui::headless
