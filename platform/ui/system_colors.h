// The system colours the controls are drawn with (the classic Windows scheme).
#pragma once

#include "platform/ui/geometry.h"

namespace plat::ui {

enum class SysColor {
    BtnFace,
    BtnText,
    BtnShadow,
    BtnHighlight,
    Light3D,
    DarkShadow3D,
    Window,
    WindowText,
    GrayText,
    Highlight,
    HighlightText,
};

Color sysColor(SysColor which);

}  // namespace plat::ui
