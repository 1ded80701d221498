/*
 * Passes each box to the installed handler, or writes it to stderr and picks the answer from the
 * button bits. The handler is shared under a mutex but called outside it, so one open box does not
 * hold up others or a change of handler.
 */
#include "platform/sys/messagebox.h"

#include <memory>
#include <mutex>
#include <unistd.h>

namespace plat {
namespace {

std::mutex handlerLock;
std::shared_ptr<MessageBoxHandler> current;

}  // namespace

int defaultAnswer(unsigned style) {
    // Icon bits are masked off first: YesNo with IconQuestion is 0x24, which leaves 0x4 and gives
    // IDYES.
    switch (style & mb::ButtonsMask) {
        case mb::YesNo:
        case mb::YesNoCancel:
            return IDYES;
        default:
            return IDOK;
    }
}

MessageBoxHandler installMessageBoxHandler(MessageBoxHandler handler) {
    auto next = handler ? std::make_shared<MessageBoxHandler>(std::move(handler)) : nullptr;
    std::lock_guard<std::mutex> g(handlerLock);
    // Copied rather than moved out, since another thread may still be running the shared handler.
    MessageBoxHandler previous = current ? *current : MessageBoxHandler();
    current = std::move(next);
    return previous;
}

int messageBox(const std::string& text, const std::string& caption, unsigned style) {
    std::shared_ptr<MessageBoxHandler> h;
    {
        std::lock_guard<std::mutex> g(handlerLock);
        h = current;
    }
    if (h) return (*h)(text, caption, style);
    std::string out = "[" + caption + "] " + text;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    out += '\n';
    ssize_t r = ::write(STDERR_FILENO, out.data(), out.size());
    (void)r;
    return defaultAnswer(style);
}

}  // namespace plat
