#include "platform/ui/headless/operator_script.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "platform/sys/messagebox.h"
#include "platform/ui/dialog.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/headless/driver.h"
#include "platform/ui/message_box.h"

namespace plat::ui::headless {

namespace {

using std::chrono::steady_clock;

// How long the operator gives a program that no longer pumps to say what it is doing.
constexpr auto kDescribeLimit = std::chrono::seconds(2);

EventLoop::Deadline deadlineAfter(std::optional<int> limitMs) {
    if (!limitMs) return std::nullopt;
    return steady_clock::now() + std::chrono::milliseconds(*limitMs);
}

MessageBoxDialog* openMessageBox() {
    for (Dialog* d : Dialog::openDialogs()) {
        if (auto* box = dynamic_cast<MessageBoxDialog*>(d)) {
            return box;
        }
    }
    return nullptr;
}

std::optional<int> answerCode(const std::string& word) {
    if (word == "OK") return plat::IDOK;
    if (word == "CANCEL") return plat::IDCANCEL;
    if (word == "YES") return plat::IDYES;
    if (word == "NO") return plat::IDNO;
    return std::nullopt;
}

// A number of at most digits decimal digits.
std::optional<int> numberWord(const std::string& word, size_t digits) {
    if (word.empty() || word.size() > digits || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::atoi(word.c_str());
}

// "all" is -1; a drive number 0-99; nothing for anything else.
std::optional<int> driveWord(const std::string& word) {
    if (word.empty() || word == "all") return -1;
    return numberWord(word, 2);
}

// No word: no limit; a number of milliseconds; false for anything else.
bool limitWord(const std::string& word, std::optional<int>& limitMs) {
    if (word.empty()) return true;
    limitMs = numberWord(word, 9);
    return limitMs.has_value();
}

}  // namespace

std::optional<OperatorAction> parseOperatorLine(const std::string& line) {
    std::istringstream words(line);
    std::string verb, a, b, rest;
    words >> verb >> a >> b >> rest;
    if (!rest.empty()) return std::nullopt;
    using A = OperatorAction;
    auto with = [](A::Verb v, std::optional<int> value, bool on = false) -> std::optional<A> {
        if (!value) return std::nullopt;
        return A{v, *value, on};
    };
    if (verb == "writeprotect" && (a == "on" || a == "off")) return with(A::WriteProtect, driveWord(b), a == "on");
    if (verb == "wait" && (a == "idle" || a == "box")) {
        A wait{a == "idle" ? A::WaitIdle : A::WaitBox};
        if (!limitWord(b, wait.limitMs)) return std::nullopt;
        return wait;
    }
    if (!b.empty()) return std::nullopt;
    if (verb == "click") return with(A::Click, numberWord(a, 5));
    if (verb == "answer") return with(A::Answer, answerCode(a));
    if (verb == "replug") return with(A::Replug, driveWord(a));
    if (verb == "wait") return with(A::WaitMs, numberWord(a, 7));
    if (verb == "quit" && a.empty()) return A{A::Quit};
    return std::nullopt;
}

OperatorScript::OperatorScript(std::vector<std::string> lines, OperatorHooks hooks, std::ostream& out)
    : lines_(std::move(lines)), hooks_(std::move(hooks)), out_(out) {}

OperatorScript::~OperatorScript() { join(); }

std::optional<std::vector<std::string>> OperatorScript::readFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (in.bad()) return std::nullopt;
    return lines;
}

void OperatorScript::start() { thread_ = std::thread([this] { run(); }); }

void OperatorScript::join() {
    if (thread_.joinable()) thread_.join();
}

void OperatorScript::say(const std::string& text) { out_ << "operator: " << text << '\n' << std::flush; }

void OperatorScript::run() {
    for (size_t n = 0; n < lines_.size() && !loop().quitting(); ++n) {
        const std::string& line = lines_[n];
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        current_ = "line " + std::to_string(n + 1) + ": " + line.substr(first);
        say(line.substr(first));
        const std::optional<OperatorAction> action = parseOperatorLine(line);
        if (!(action && carryOut(*action)) && !gaveUp_) {
            ++notCarriedOut_;
            say("line " + std::to_string(n + 1) + " not carried out: " + line.substr(first));
        }
    }
    if (!loop().quitting()) finish();
}

bool OperatorScript::carryOut(const OperatorAction& action) {
    switch (action.verb) {
    case OperatorAction::Click:
        return click(action.value);
    case OperatorAction::Answer:
        return answer(action.value);
    case OperatorAction::Replug:
        return hooks_.replug && hooks_.replug(action.value);
    case OperatorAction::WriteProtect:
        return hooks_.writeProtect && hooks_.writeProtect(action.value, action.on);
    case OperatorAction::WaitIdle:
        return waitIdle(action.limitMs);
    case OperatorAction::WaitBox:
        return waitBox(action.limitMs);
    case OperatorAction::WaitMs:
        std::this_thread::sleep_for(std::chrono::milliseconds(action.value));
        return true;
    case OperatorAction::Quit:
        loop().quit(0);
        return true;
    }
    return false;
}

// The click is handed over once the window takes input (a message box over it is answered
// first); what the click starts runs on the user-interface thread after the operator has gone on
// to its next line. An id that no open window has is not clicked.
bool OperatorScript::click(int id) {
    bool clicked = false;
    const bool settled = loop().awaitOnUiThread([&] {
        auto open = Dialog::openDialogs();
        if (open.empty()) return false;  // the program's window is not open yet
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            Dialog* target = *it;
            if (target->item(id) == nullptr) continue;
            if (!target->acceptsInput()) return false;
            Control* c = target->item(id);
            clicked = c->isVisible() && c->isEnabled();
            if (clicked) target->postToSelf([target, id] { headless::click(*target, id); });
            return true;
        }
        return true;  // no open window has it
    });
    return settled && clicked;
}

// A program that has become idle without asking has nothing to answer: the line is not carried
// out, and the script goes on.
bool OperatorScript::answer(int code) {
    if (!waitBox(std::nullopt)) return false;
    bool answered = false;
    loop().awaitOnUiThread([&] {
        if (MessageBoxDialog* box = openMessageBox()) {
            box->endDialog(code);
            answered = true;
        }
        return true;
    });
    return answered;
}

bool OperatorScript::waitBox(std::optional<int> limitMs) {
    bool asked = false;
    const bool met = loop().awaitOnUiThread(
        [&] {
            asked = openMessageBox() != nullptr;
            return asked || (hooks_.idle && hooks_.idle());
        },
        deadlineAfter(limitMs));
    if (!met && limitMs && !loop().quitting()) giveUp("the limit of " + std::to_string(*limitMs) + " ms passed");
    return met && asked;
}

bool OperatorScript::waitIdle(std::optional<int> limitMs) {
    const bool met = loop().awaitOnUiThread(
        [this] { return openMessageBox() == nullptr && (!hooks_.idle || hooks_.idle()); }, deadlineAfter(limitMs));
    if (!met && limitMs && !loop().quitting()) giveUp("the limit of " + std::to_string(*limitMs) + " ms passed");
    return met;
}

// Out of lines: the program ends once it has nothing going. A message box left open has nobody
// to answer it.
void OperatorScript::finish() {
    bool boxOpen = false;
    const bool settled = loop().awaitOnUiThread([&] {
        boxOpen = openMessageBox() != nullptr;
        return boxOpen || !hooks_.idle || hooks_.idle();
    });
    if (!settled) return;
    current_ = "the end of the script";
    if (boxOpen) {
        giveUp("no line is left to answer the message box");
        return;
    }
    say("the script has ended");
    loop().quit(0);
}

// Says what the program was doing when the operator gave up on it, and ends the program.
void OperatorScript::giveUp(const std::string& why) {
    std::string doing = "it does not answer";
    loop().awaitOnUiThread(
        [&] {
            if (MessageBoxDialog* box = openMessageBox()) {
                Control* text = box->item(MessageBoxDialog::kTextId);
                std::string shown = text ? text->text() : std::string();
                for (char& c : shown) if (c == '\n' || c == '\r') c = ' ';
                doing = "a message box is open: \"" + shown + "\"";
            } else if (hooks_.idle && !hooks_.idle()) {
                doing = "a run is going";
            } else {
                doing = "it is idle";
            }
            return true;
        },
        steady_clock::now() + kDescribeLimit);
    gaveUp_ = true;
    say(current_ + ": " + why + "; " + doing);
    loop().quit(1);
}

}  // namespace plat::ui::headless
