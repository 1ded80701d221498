/*
 * Breaks text into the lines to draw. layoutLines() first splits at line feeds, then passes each
 * piece to wrapLine(), which fills lines greedily using the caller's measure function, so the
 * result follows that painter's metrics.
 */
#include "platform/ui/text_layout.h"

namespace plat::ui {

std::string stripMnemonics(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The character after the mark is copied unseen, so "&&&" gives "&&": the second is taken
        // literally, and the last has nothing after it and stays.
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
        }
        out += s[i];
    }
    return out;
}

namespace {

std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t lf = s.find('\n', start);
        size_t end = lf == std::string::npos ? s.size() : lf;
        // The end > start test keeps an empty line from looking at a character before its own
        // start.
        size_t cut = end > start && s[end - 1] == '\r' ? end - 1 : end;
        lines.push_back(s.substr(start, cut - start));
        if (lf == std::string::npos) {
            return lines;
        }
        start = lf + 1;
    }
}

void wrapLine(const std::string& line, int width, const std::function<int(const std::string&)>& measure,
              std::vector<std::string>& out) {
    std::string current;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t blank = line.find(' ', pos);
        size_t end = blank == std::string::npos ? line.size() : blank;
        std::string word = line.substr(pos, end - pos);
        std::string candidate = current.empty() ? word : current + " " + word;
        // With one unit per character and width 5, "aa bb cc" gives "aa bb" and "cc".
        if (!current.empty() && measure(candidate) > width) {
            out.push_back(current);
            current = word;
        } else {
            current = candidate;
        }
        pos = end == line.size() ? end : end + 1;
    }
    // Also runs for an empty line, so blank lines keep their place.
    out.push_back(current);
}

}  // namespace

std::vector<std::string> layoutLines(const std::string& s, int width, bool wordBreak, bool singleLine,
                                     const std::function<int(const std::string&)>& measure) {
    std::vector<std::string> lines = singleLine ? std::vector<std::string>{s} : splitLines(s);
    if (!wordBreak || singleLine) {
        return lines;
    }
    std::vector<std::string> wrapped;
    for (const auto& line : lines) {
        wrapLine(line, width, measure, wrapped);
    }
    return wrapped;
}

}  // namespace plat::ui
