/*
 * Maps each system colour to a fixed RGB value, without asking the system, so that painting gives
 * the same colours everywhere.
 */
#include "platform/ui/system_colors.h"

namespace plat::ui {

Color sysColor(SysColor which) {
    switch (which) {
    case SysColor::BtnFace: return rgb(212, 208, 200);
    case SysColor::BtnText: return rgb(0, 0, 0);
    case SysColor::BtnShadow: return rgb(128, 128, 128);
    case SysColor::BtnHighlight: return rgb(255, 255, 255);
    case SysColor::Light3D: return rgb(212, 208, 200);
    case SysColor::DarkShadow3D: return rgb(64, 64, 64);
    case SysColor::Window: return rgb(255, 255, 255);
    case SysColor::WindowText: return rgb(0, 0, 0);
    case SysColor::GrayText: return rgb(128, 128, 128);
    case SysColor::Highlight: return rgb(10, 36, 106);
    case SysColor::HighlightText: return rgb(255, 255, 255);
    }
    // Reached only by a value outside the enum; having no default case lets compilers warn about
    // an unhandled enumerator.
    return rgb(0, 0, 0);
}

}  // namespace plat::ui
