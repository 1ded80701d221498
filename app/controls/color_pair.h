// The colours of a self-painting control: normal, disabled and hover pairs, and the background
// "brushes" (kept as their colours). Worker threads set the disabled colours of a slot box while
// the user-interface thread paints, so every field is atomic.
#pragma once

#include <atomic>

#include "platform/ui/geometry.h"

class CColorPair {
public:
    using Color = plat::ui::Color;

    CColorPair();
    virtual ~CColorPair() = default;

    // No repaint: the next paint shows them.
    void SetDisabledColors(Color text, Color back);
    // Sets the normal and hover pairs and makes the two brushes from their backgrounds.
    void SetColors(Color normalText, Color normalBack, Color hoverText, Color hoverBack);
    void SetNormalTextColor(Color color) { NormalText = color; }
    void SetNormalBackColor(Color color) { NormalBack = color; }

    // The constructor leaves the normal and hover colours black on white, which nothing but the
    // slot-box reset and SetColors change.
    std::atomic<Color> NormalText{0};
    std::atomic<Color> NormalBack{plat::ui::rgb(255, 255, 255)};
    std::atomic<Color> DisabledText{0};
    std::atomic<Color> DisabledBack{plat::ui::rgb(255, 255, 255)};
    std::atomic<Color> HoverText{0};
    std::atomic<Color> HoverBack{plat::ui::rgb(255, 255, 255)};
    int HoverTimerId = 1;
    int HoverTimerElapse = 10;
    std::atomic<int> Hovering{0};
    std::atomic<Color> NormalBrush{plat::ui::rgb(255, 255, 255)};
    std::atomic<Color> HoverBrush{plat::ui::rgb(255, 255, 255)};
};

// The colours a control paints with now (the answer to WM_CTLCOLOR).
struct CtlColors {
    plat::ui::Color text;
    plat::ui::Color back;
    plat::ui::Color brush;
};
