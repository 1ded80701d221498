/*
 * Stores the colours one after another; each store is atomic but the group is not, so a paint may
 * see a half-changed set.
 */
#include "app/controls/color_pair.h"

CColorPair::CColorPair() = default;

void CColorPair::SetDisabledColors(Color text, Color back) {
    DisabledText = text;
    DisabledBack = back;
}

void CColorPair::SetColors(Color normalText, Color normalBack, Color hoverText, Color hoverBack) {
    NormalText = normalText;
    NormalBack = normalBack;
    HoverText = hoverText;
    HoverBack = hoverBack;
    NormalBrush = normalBack;
    HoverBrush = hoverBack;
}
