// A static text in the normal colours of its CColorPair.
#pragma once

#include "app/controls/color_pair.h"
#include "platform/ui/controls.h"

class CColorStatic : public plat::ui::StaticText, public CColorPair {
public:
    CColorStatic() = default;

    // The reflected WM_CTLCOLOR: the normal pair and the normal brush.
    CtlColors OnCtlColor() const { return {NormalText, NormalBack, NormalBrush}; }
    void paint(plat::ui::Painter& p) override;
};
