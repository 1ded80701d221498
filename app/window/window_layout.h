// The layout record of the main window and the geometry of its rescaling: the window was laid
// out for a full-screen client area of 1024 x 726 pixels, and its controls follow the window when
// the screen or the window's size differs.
#pragma once

#include <cstdint>

#include "platform/ui/geometry.h"

inline constexpr int kDesignScreenWidth = 1024;
inline constexpr int kDesignScreenHeight = 726;
// The frame of the window around its client area, on each side.
inline constexpr int kWindowFrame = 7;

struct TDialogLayout {
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    uint8_t Busy = 1;       // while 1, resizing leaves the layout alone
    uint8_t Mode = 0;       // 0 compute, 1 from NormalRects, 2 from MaximizedRects
    uint8_t SavedSets = 0;  // bit 0 NormalRects saved, bit 1 MaximizedRects saved
    int ControlCount = 27;
    plat::ui::Rect MaximizedRects[30] = {};
    plat::ui::Rect NormalRects[30] = {};
    int ControlIds[30] = {1052, 1006, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020,
                          1021, 1022, 1023, 1024, 1004, 1005, 1007, 1008, 1001, 1025, 1026, 1108, 1109};
};

extern TDialogLayout DialogLayout;

// The index of id in DialogLayout.ControlIds, -1 when it takes no part in the layout.
int LayoutIndexOf(int id);

// Sizes the layout scales from (the design) and to (the current size).
struct TScale {
    int CurrentWidth = 0, CurrentHeight = 0;
    int DesignWidth = 0, DesignHeight = 0;
};

// A control's screen rectangle r scaled about the client origin of the window W.
plat::ui::Rect ScaledScreenRect(const plat::ui::Rect& r, const plat::ui::Rect& window, int caption,
                                const TScale& scale);
// A control's screen rectangle as a rectangle of the window's client area, in every layout mode:
// the saved normal rectangles too, so a restored window puts its controls back where start-up
// had them.
plat::ui::Rect ScreenToClient(const plat::ui::Rect& r, const plat::ui::Rect& window, int caption);
// The window's screen rectangle rescaled at start-up by fx and fy.
plat::ui::Rect RescaledWindowRect(const plat::ui::Rect& window, int caption, float fx, float fy);
// Where a control's client rectangle sits on the screen.
plat::ui::Rect ClientToScreen(const plat::ui::Rect& r, const plat::ui::Rect& window, int caption);
