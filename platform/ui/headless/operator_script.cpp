#include "platform/ui/headless/operator_script.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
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

// How often the operator looks again at what it waits for.
constexpr auto kLookAgain = std::chrono::milliseconds(10);

// Runs fn at the next pump of the user-interface thread and gives its answer; nothing once the
// loop has quit.
template <class F>
auto onUiThread(F fn) -> std::optional<decltype(fn())> {
    using R = decltype(fn());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    std::future<R> answer = task->get_future();
    loop().post([task] { (*task)(); });
    while (answer.wait_for(kLookAgain) == std::future_status::timeout) {
        if (loop().quitting()) {
            return std::nullopt;
        }
    }
    return answer.get();
}

// Asks pass on the user-interface thread until it holds; false when the loop quit first.
bool waitUntil(const std::function<bool()>& pass) {
    for (;;) {
        std::optional<bool> done = onUiThread(pass);
        if (!done) {
            return false;
        }
        if (*done) {
            return true;
        }
        std::this_thread::sleep_for(kLookAgain);
    }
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

}  // namespace

std::optional<OperatorAction> parseOperatorLine(const std::string& line) {
    std::istringstream words(line);
    std::string verb, a, b;
    words >> verb >> a >> b;
    using A = OperatorAction;
    auto with = [](A::Verb v, std::optional<int> value, bool on = false) -> std::optional<A> {
        if (!value) return std::nullopt;
        return A{v, *value, on};
    };
    if (verb == "click") return with(A::Click, numberWord(a, 5));
    if (verb == "answer") return with(A::Answer, answerCode(a));
    if (verb == "replug") return with(A::Replug, driveWord(a));
    if (verb == "writeprotect" && (a == "on" || a == "off")) return with(A::WriteProtect, driveWord(b), a == "on");
    if (verb == "wait" && a == "idle") return A{A::WaitIdle};
    if (verb == "wait" && a == "box") return A{A::WaitBox};
    if (verb == "wait") return with(A::WaitMs, numberWord(a, 7));
    if (verb == "quit") return A{A::Quit};
    return std::nullopt;
}

OperatorScript::OperatorScript(std::vector<std::string> lines, OperatorHooks hooks, std::ostream& out)
    : lines_(std::move(lines)), hooks_(std::move(hooks)), out_(out) {}

OperatorScript::~OperatorScript() { join(); }

std::vector<std::string> OperatorScript::readFile(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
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
        say(line.substr(first));
        const std::optional<OperatorAction> action = parseOperatorLine(line);
        if (!action || !carryOut(*action))
            say("line " + std::to_string(n + 1) + " not carried out: " + line.substr(first));
    }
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
        return waitIdle();
    case OperatorAction::WaitBox:
        return waitBox();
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
    Dialog* target = nullptr;
    bool known = true;
    const bool ready = waitUntil([&] {
        auto open = Dialog::openDialogs();
        if (open.empty()) return false;  // the program's window is not open yet
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if ((*it)->item(id) != nullptr) {
                target = *it;
                return target->acceptsInput();
            }
        }
        known = false;
        return true;
    });
    if (!ready || !known) return false;
    auto clicked = std::make_shared<std::promise<bool>>();
    std::future<bool> done = clicked->get_future();
    target->postToSelf([target, id, clicked] {
        Control* c = target->item(id);
        const bool takes = c && target->acceptsInput() && c->isVisible() && c->isEnabled();
        clicked->set_value(takes);
        if (takes) headless::click(*target, id);
    });
    while (done.wait_for(kLookAgain) == std::future_status::timeout) {
        if (loop().quitting()) return false;
    }
    return done.get();
}

// A program that has become idle without asking has nothing to answer: the line is not carried
// out, and the script goes on.
bool OperatorScript::answer(int code) {
    if (!waitBox()) return false;
    std::optional<bool> answered = onUiThread([code] {
        MessageBoxDialog* box = openMessageBox();
        if (box == nullptr) return false;
        box->endDialog(code);
        return true;
    });
    return answered.value_or(false);
}

bool OperatorScript::waitBox() {
    bool asked = false;
    const bool done = waitUntil([&] {
        asked = openMessageBox() != nullptr;
        return asked || (hooks_.idle && hooks_.idle());
    });
    return done && asked;
}

bool OperatorScript::waitIdle() {
    return waitUntil([this] { return openMessageBox() == nullptr && (!hooks_.idle || hooks_.idle()); });
}

}  // namespace plat::ui::headless
