// A font description, with the attributes the system's controls change at run time (a LOGFONT).
#pragma once

#include <string>

namespace plat::ui {

struct Font {
    std::string face = "MS Sans Serif";
    int height = 13;       // cell height in pixels
    int weight = 400;      // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    int charset = 0;
    int escapement = 0;    // tenths of a degree, counter-clockwise
    int orientation = 0;
    bool operator==(const Font&) const = default;
};

// The pixel height of a point size on the 96-dpi screen the layouts were designed for.
int pointsToPixels(int points);

}  // namespace plat::ui
