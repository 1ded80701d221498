// The debug channel: developer trace lines, off unless the platform setting DebugLog is 1
// (TXK461MP.conf [Platform] DebugLog=1, or TXK461_DEBUGLOG=1). Each call writes one line to
// stderr; trailing line breaks of the text are dropped, inner ones become blanks.
#pragma once

#include <functional>
#include <string>

namespace plat {

void debugOut(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Whether debugOut writes anything. Decided from the setting at the first call unless set here.
bool debugEnabled();
void setDebugEnabled(bool on);

// Tests: receives every line (without its line break) instead of stderr; an empty function
// restores stderr.
void installDebugSink(std::function<void(const std::string& line)> sink);

}  // namespace plat
