/*
 * Runs the dialogs without a screen: waits on the event loop, prints traced texts and keeps a
 * record of each message box. When a box opens, its record is added and an answer, if there is
 * one, is posted to it; when it closes, its result goes into that record. `lock_` guards the
 * records, the prepared answers and the popup choice, so they can be set and read from another
 * thread.
 */
#include "platform/ui/headless/headless_backend.h"

#include <iostream>
#include <memory>

#include "platform/sys/messagebox.h"
#include "platform/sys/settings.h"
#include "platform/ui/control.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/message_box.h"

namespace plat::ui::headless {

namespace {
// One line of a multi-line text: its lines joined by " / ".
std::string oneLine(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops the CR of a CR LF pair, so "a\r\nb" gives "a / b"; a CR alone is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i] == '\n' ? std::string(" / ") : std::string(1, text[i]);
    }
    return out;
}
}  // namespace

HeadlessBackend::HeadlessBackend() : HeadlessBackend(Options{}) {}

// `out` is borrowed and must outlive the backend; null means standard output.
HeadlessBackend::HeadlessBackend(Options options, std::ostream* out)
    : options_(options), out_(out ? out : &std::cout) {}

HeadlessBackend::~HeadlessBackend() {
    if (backend() == this) {
        installBackend(nullptr);
    }
}

void HeadlessBackend::print(bool shown, const std::string& line) {
    if (shown) {
        *out_ << line << '\n' << std::flush;
    }
}

void HeadlessBackend::opened(Dialog& dialog) {
    auto* box = dynamic_cast<MessageBoxDialog*>(&dialog);
    if (!box) {
        return;
    }
    std::string line = "[";
    line += box->title();
    line += "] ";
    line += oneLine(box->text());
    print(options_.trace || options_.traceBoxes, line);
    std::lock_guard<std::mutex> guard(lock_);
    // Taken before the record is added, the size is the index it will get. Records are not
    // removed, so the index stays right.
    openBoxes_.emplace_back(box, boxes_.size());
    boxes_.push_back({box->text(), box->title(), box->style(), 0});
    int answer = 0;
    // A prepared answer goes before the automatic one. A prepared 0 is used up too, but leaves the
    // box open until something else ends it.
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    } else if (options_.autoAnswer) {
        answer = plat::defaultAnswer(box->style());
    }
    if (answer != 0) {
        // Posted, so that the box does not end inside this call, while `lock_` is held.
        box->postToSelf([box, answer] { box->endDialog(answer); });
    }
}

void HeadlessBackend::closing(Dialog& dialog) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = openBoxes_.begin(); it != openBoxes_.end(); ++it) {
        if (it->first == &dialog) {
            boxes_[it->second].answer = dialog.result();
            openBoxes_.erase(it);
            break;
        }
    }
}

void HeadlessBackend::textChanged(Control& control) {
    if (!control.traceName().empty()) {
        print(options_.trace, control.traceName() + ": " + oneLine(control.text()));
    }
}

void HeadlessBackend::lineAdded(Control& control, const std::string& line) {
    if (!control.traceName().empty()) {
        print(options_.trace, control.traceName() + ": " + line);
    }
}

void HeadlessBackend::waitEvents(uint32_t ms) { loop().waitForPost(ms); }

void HeadlessBackend::waitPainting(uint32_t ms) { loop().waitForView(ms); }

int HeadlessBackend::trackPopupMenu(Dialog&, const std::vector<MenuItem>&, Point) {
    std::lock_guard<std::mutex> guard(lock_);
    int chosen = popupChoice_;
    // One choice serves one popup; the next gets 0, nothing chosen, unless another is set.
    popupChoice_ = 0;
    return chosen;
}

void HeadlessBackend::setAutoAnswer(bool on) {
    std::lock_guard<std::mutex> guard(lock_);
    options_.autoAnswer = on;
}

void HeadlessBackend::answerNextMessageBox(int answer) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.push_back(answer);
}

std::vector<MessageBoxRecord> HeadlessBackend::messageBoxes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return boxes_;
}

void HeadlessBackend::chooseNextPopup(int command) {
    std::lock_guard<std::mutex> guard(lock_);
    popupChoice_ = command;
}

HeadlessBackend& installFromSettings() {
    HeadlessBackend::Options options;
    const bool headless = plat::setting("UI", "fltk") == "headless";
    options.trace = headless && plat::setting("Trace", "progress") == "all";
    options.traceBoxes = headless;
    options.autoAnswer = true;
    static std::unique_ptr<HeadlessBackend> instance;
    // Assigning destroys the backend of an earlier call, which uninstalls itself if still in
    // place, so the new one must be installed afterwards. References returned by earlier calls end
    // here.
    instance = std::make_unique<HeadlessBackend>(options);
    installBackend(instance.get());
    installMessageBoxes();
    return *instance;
}

}  // namespace plat::ui::headless
