// A slot's status box: a multi-line edit that the main window keeps disabled and that paints
// itself line by line in the colours of its CColorPair (pass, fail, running, removed).
#pragma once

#include "app/controls/color_pair.h"
#include "platform/ui/controls.h"

class CSlotStatusEdit : public plat::ui::Edit, public CColorPair {
public:
    CSlotStatusEdit() = default;

    // The most characters of one line that are drawn.
    static constexpr size_t kLineChars = 98;

    // WM_CTLCOLOR: the hover pair while hovering an enabled box, else the normal pair.
    CtlColors OnCtlColor() const;
    // The reflected WM_CTLCOLOREDIT: the same choice without regard to the enabled state.
    CtlColors OnChildNotify() const;

    void paint(plat::ui::Painter& p) override;
    void mouseMove(plat::ui::Point at) override;
    void mouseLeave() override;
    void onTimer(int id) override;

private:
    void paintDisabled(plat::ui::Painter& p);
    void paintEnabled(plat::ui::Painter& p);
    plat::ui::Point cursor_{-1, -1};
};
