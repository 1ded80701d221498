// Taking and reading screenshots of the Xvfb screen (xwd and ImageMagick's convert).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace guitest {

// Saves the whole screen as a PNG file; true when it was saved.
inline bool saveScreen(const std::string& png) {
    std::string command = "xwd -root -silent | convert xwd:- '" + png + "'";
    return std::system(command.c_str()) == 0;
}

// The colour of one screen pixel of the screenshot, as "#RRGGBB".
inline std::string pixelAt(const std::string& png, int x, int y) {
    std::string command = "convert '" + png + "' -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                          " -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\\{6\\}' | head -1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[64];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// How many pixels differ between two screenshots; -1 when they cannot be compared.
inline int differingPixels(const std::string& a, const std::string& b) {
    std::string command = "compare -metric AE '" + a + "' '" + b + "' null: 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[64];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    char* end = nullptr;
    const long count = std::strtol(out.c_str(), &end, 10);
    return end == out.c_str() ? -1 : static_cast<int>(count);
}

}  // namespace guitest
