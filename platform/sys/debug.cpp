/*
 * Formats a printf-style message, flattens it to one line and hands it to the installed sink or,
 * without one, to stderr. The switch is an atomic settled from the setting on first use. The sink
 * sits behind a mutex and a shared pointer, so a call in progress keeps its sink alive while
 * another thread replaces it.
 */
#include "platform/sys/debug.h"

#include "platform/sys/settings.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace plat {
namespace {

// -1 undecided, 0 off, 1 on.
std::atomic<int> enabled{-1};
std::mutex sinkLock;
std::shared_ptr<std::function<void(const std::string&)>> sink;

}  // namespace

bool debugEnabled() {
    int e = enabled.load(std::memory_order_acquire);
    if (e < 0) {
        int decided = setting("DebugLog", "0") == "1" ? 1 : 0;
        // Succeeds only while the value is still -1, so a setDebugEnabled that ran meanwhile wins
        // over the setting; the reload returns whichever value stands.
        enabled.compare_exchange_strong(e, decided);
        e = enabled.load(std::memory_order_acquire);
    }
    return e == 1;
}

void setDebugEnabled(bool on) { enabled.store(on ? 1 : 0, std::memory_order_release); }

void installDebugSink(std::function<void(const std::string&)> s) {
    std::lock_guard<std::mutex> g(sinkLock);
    sink = s ? std::make_shared<std::function<void(const std::string&)>>(std::move(s)) : nullptr;
}

void debugOut(const char* fmt, ...) {
    if (!fmt || !debugEnabled()) return;
    char small[1024];
    std::string line;
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    // The first vsnprintf uses up its argument list, so a second pass needs this copy.
    va_copy(copy, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(copy);
        return;
    }
    // n leaves out the null byte: 1023 characters fit, while 1024 take the second pass into 1025
    // bytes, whose last is then dropped.
    if (static_cast<std::size_t>(n) < sizeof small) {
        line.assign(small, static_cast<std::size_t>(n));
    } else {
        line.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), fmt, copy);
        line.resize(static_cast<std::size_t>(n));
    }
    va_end(copy);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';

    std::shared_ptr<std::function<void(const std::string&)>> s;
    {
        std::lock_guard<std::mutex> g(sinkLock);
        // Calling the sink after the lock is released lets it call debugOut or installDebugSink
        // without deadlock.
        s = sink;
    }
    if (s) {
        (*s)(line);
        return;
    }
    line += '\n';
    // One write per line, so lines of several threads do not mix.
    ssize_t r = ::write(STDERR_FILENO, line.data(), line.size());
    (void)r;
}

}  // namespace plat
