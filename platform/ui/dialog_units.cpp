#include "platform/ui/dialog_units.h"

#include "platform/ui/font.h"

namespace plat::ui {

namespace {
// MulDiv: a * b / c rounded half away from zero, for the non-negative values of layouts.
int mulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }
}  // namespace

BaseUnits baseUnitsOf(const std::string&, int points) {
    int em10 = points * 960 / 72;  // tenths of a pixel
    return {(em10 / 2 + 5) / 10, (em10 * 12 / 10 + 5) / 10};
}

Rect toPixels(RectDu r, BaseUnits u) {
    return {mulDiv(r.x, u.x, 4), mulDiv(r.y, u.y, 8), mulDiv(r.x + r.width, u.x, 4),
            mulDiv(r.y + r.height, u.y, 8)};
}

}  // namespace plat::ui
