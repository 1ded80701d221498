// Dialog units: a quarter of the dialog font's average character width across, an eighth of its
// height down (MapDialogRect).
#pragma once

#include <string>

#include "platform/ui/geometry.h"

namespace plat::ui {

struct RectDu {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct BaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels
};

// The base units of a dialog font on the 96-dpi screen: height 1.2 x the em size, average width
// half of the em size, rounded.
BaseUnits baseUnitsOf(const std::string& face, int points);
Rect toPixels(RectDu r, BaseUnits units);

}  // namespace plat::ui
