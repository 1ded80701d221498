// The operator-script parser on every line of the input: an action it accepts has its values in
// their ranges and reads back the same from its plain spelling; and the script-file reader gives
// the input's lines again, without the carriage return of a CRLF line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/messagebox.h"
#include "platform/ui/headless/operator_script.h"

namespace {

namespace hl = plat::ui::headless;
using A = hl::OperatorAction;

// Any negative number becomes "all", but inRange lets only -1 through, so the spelling reads back
// to the same value.
std::string driveText(int drive) { return drive < 0 ? "all" : std::to_string(drive); }

// A limit of 0 is written as " 0" and stays distinct from no limit, which adds nothing.
std::string limitText(std::optional<int> limitMs) { return limitMs ? " " + std::to_string(*limitMs) : ""; }

// The action as a script would write it.
std::string spelling(const A& a) {
    // The switch has no default: a verb without a spelling falls through to the trap.
    switch (a.verb) {
    case A::Click: return "click " + std::to_string(a.value);
    case A::Answer:
        return std::string("answer ") + (a.value == plat::IDOK       ? "OK"
                                         : a.value == plat::IDCANCEL ? "CANCEL"
                                         : a.value == plat::IDYES    ? "YES"
                                                                     : "NO");
    case A::Replug: return "replug " + driveText(a.value);
    case A::WriteProtect: return std::string("writeprotect ") + (a.on ? "on " : "off ") + driveText(a.value);
    case A::WaitIdle: return "wait idle" + limitText(a.limitMs);
    case A::WaitBox: return "wait box" + limitText(a.limitMs);
    case A::WaitMs: return "wait " + std::to_string(a.value);
    case A::Quit: return "quit";
    }
    __builtin_trap();
}

bool inRange(const A& a) {
    // Has to run before spelling, which would write an answer of any unknown value as "NO" and so
    // hide it. The bounds are inclusive, and -1 stands for all drives.
    switch (a.verb) {
    case A::Click: return a.value >= 0 && a.value <= 99999;
    case A::Answer:
        return a.value == plat::IDOK || a.value == plat::IDCANCEL || a.value == plat::IDYES || a.value == plat::IDNO;
    case A::Replug:
    case A::WriteProtect: return a.value >= -1 && a.value <= 99;
    case A::WaitMs: return a.value >= 0 && a.value <= 9999999;
    case A::WaitIdle:
    case A::WaitBox: return !a.limitMs || (*a.limitMs >= 0 && *a.limitMs <= 999999999);
    default: return true;
    }
}

void checkLine(const std::string& line) {
    const std::optional<A> action = hl::parseOperatorLine(line);
    if (!action) return;
    if (!inRange(*action)) __builtin_trap();
    const std::optional<A> again = hl::parseOperatorLine(spelling(*action));
    // The fields that a verb does not use are compared too, so the parser has to fill them alike
    // both times.
    if (!again || again->verb != action->verb || again->value != action->value || again->on != action->on ||
        again->limitMs != action->limitMs)
        __builtin_trap();
}

std::string scriptPath() {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/txk-fuzz-operator-" + std::to_string(::getpid()) + ".txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once per process, with the process id in it, so fuzzers running side by side use
    // different files. Each input writes the file anew and removes it after reading.
    static const std::string path = scriptPath();
    const std::string text(reinterpret_cast<const char*>(data), size);
    FILE* file = std::fopen(path.c_str(), "wb");
    // The result of fclose counts as well, because buffered bytes may only fail to be written
    // there.
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
        __builtin_trap();
    const std::optional<std::vector<std::string>> read = hl::OperatorScript::readFile(path);
    std::remove(path.c_str());
    if (!read) __builtin_trap();
    const std::vector<std::string>& lines = *read;
    std::vector<std::string> expected;
    // Splits the text independently of the reader: "a\r\n\nb" gives "a", "" and "b". A newline at
    // the very end adds no empty line, and an empty input gives no lines.
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        // Takes off one carriage return at most, also on a last line without a newline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        expected.push_back(line);
        begin = end + 1;
    }
    if (lines != expected) __builtin_trap();
    for (const std::string& line : lines) checkLine(line);
    return 0;
}
