/*
 * Converts control rectangles between screen and client coordinates and scales them when the
 * window's size changes. The client origin lies one frame to the right of the window's corner and
 * one frame plus the caption below it. Scaling and both conversions must use that same origin, or
 * controls would shift each time they are placed.
 */
#include "app/window/window_layout.h"

#include <algorithm>
#include <iterator>

using plat::ui::Rect;

TDialogLayout DialogLayout;

int LayoutIndexOf(int id) {
    // The search stops after ControlCount entries, so the zero-filled tail of the array cannot
    // match an id.
    const int* begin = DialogLayout.ControlIds;
    const int* end = begin + DialogLayout.ControlCount;
    const int* at = std::find(begin, end, id);
    return at == end ? -1 : static_cast<int>(at - DialogLayout.ControlIds);
}

// Distances from the client origin are scaled, not raw screen coordinates: with the origin at x
// 107 and a doubled width, left 207 becomes 307.
Rect ScaledScreenRect(const Rect& r, const Rect& window, int caption, const TScale& scale) {
    const int x0 = window.left + kWindowFrame;
    const int y0 = window.top + caption + kWindowFrame;
    // Multiplying first keeps the fraction: 100 * 1280 / 1024 is 125, while 1280 / 1024 alone
    // would truncate to 1.
    const int width = (r.right - r.left) * scale.CurrentWidth / scale.DesignWidth;
    const int height = (r.bottom - r.top) * scale.CurrentHeight / scale.DesignHeight;
    const float fx = static_cast<float>(scale.CurrentWidth) / static_cast<float>(scale.DesignWidth);
    const float fy = static_cast<float>(scale.CurrentHeight) / static_cast<float>(scale.DesignHeight);
    const float left = static_cast<float>(r.left - x0) * fx + static_cast<float>(x0);
    const float top = static_cast<float>(r.top - y0) * fy + static_cast<float>(y0);
    return Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width + left),
                static_cast<int>(height + top)};
}

Rect ScreenToClient(const Rect& r, const Rect& window, int caption) {
    const int dx = window.left + kWindowFrame;
    const int dy = window.top + caption + kWindowFrame;
    return Rect{r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
}

Rect RescaledWindowRect(const Rect& window, int caption, float fx, float fy) {
    const float top = static_cast<float>(window.top) * fy;
    const float left = static_cast<float>(window.left) * fx;
    // The caption keeps its height and only the rest scales: top 0, bottom 756, caption 26 and fy
    // 1.5 give 1095 + 26 + 4 = 1125.
    const float bottom = static_cast<float>(window.bottom - window.top - caption) * fy + top +
                         static_cast<float>(caption) + 4.0f;
    const float right = static_cast<float>(window.right) * fx;
    return Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

Rect ClientToScreen(const Rect& r, const Rect& window, int caption) {
    const int dx = window.left + kWindowFrame;
    const int dy = window.top + caption + kWindowFrame;
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
