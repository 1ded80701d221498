/*
 * Fills the whole client area first, because the text is drawn over it.
 */
#include "app/controls/color_static.h"

void CColorStatic::paint(plat::ui::Painter& p) {
    CtlColors colors = OnCtlColor();
    p.setFont(font());
    p.fill(clientRect(), colors.brush);
    p.text(text(), clientRect(), plat::ui::staticTextFormat(style()), colors.text);
}
