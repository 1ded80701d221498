// Message boxes, callable from any thread. The user interface installs the handler that shows
// them; tests install one that records and answers. Without a handler the text goes to stderr and
// the box answers with its default button (OK, or Yes for a Yes/No box).
#pragma once

#include <functional>
#include <string>

namespace plat {

namespace mb {
// Buttons (low four bits of the style), values as on Windows.
inline constexpr unsigned Ok = 0x0;
inline constexpr unsigned OkCancel = 0x1;
inline constexpr unsigned YesNoCancel = 0x3;
inline constexpr unsigned YesNo = 0x4;
inline constexpr unsigned ButtonsMask = 0xF;
// Icons.
inline constexpr unsigned IconError = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconWarning = 0x30;
inline constexpr unsigned IconInformation = 0x40;
inline constexpr unsigned IconMask = 0xF0;
}  // namespace mb

// Answers, values as on Windows.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned style)>;

// Shows a modal box and returns the answer. Several threads may show boxes at once; each call
// waits for its own answer.
int messageBox(const std::string& text, const std::string& caption, unsigned style = mb::Ok);

// Installs the handler for the whole process; an empty function removes it. Returns the previous.
MessageBoxHandler installMessageBoxHandler(MessageBoxHandler handler);

// The answer of a box with this style when nobody is asked (no handler).
int defaultAnswer(unsigned style);

// Tests: installs a handler for the lifetime of the object and restores the previous one.
class ScopedMessageBoxHandler {
public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler h) : previous_(installMessageBoxHandler(std::move(h))) {}
    ~ScopedMessageBoxHandler() { installMessageBoxHandler(std::move(previous_)); }
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
    ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

private:
    MessageBoxHandler previous_;
};

}  // namespace plat
