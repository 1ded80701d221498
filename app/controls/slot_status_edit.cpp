/*
 * Paints a status box in one of two ways, framed text when enabled and trimmed lines when
 * disabled, and tracks whether the mouse is over it. The first mouse move sets Hovering and starts
 * a timer; later moves only record the position. Leaving merely resets that position, and the next
 * timer tick that finds it outside the box ends the hover and repaints.
 */
#include "app/controls/slot_status_edit.h"

#include <string_view>

#include "platform/ui/system_colors.h"

using plat::ui::Painter;
using plat::ui::Point;

namespace {

// Text of blanks alone gives an empty view. Otherwise the view points into the caller's text,
// which must outlive it.
std::string_view trimmed(std::string_view s) {
    const char* blanks = " \t\r\n\v\f";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

CtlColors CSlotStatusEdit::OnCtlColor() const {
    bool hover = Hovering && isEnabled();
    return hover ? CtlColors{HoverText, HoverBack, HoverBrush} : CtlColors{NormalText, NormalBack, NormalBrush};
}

CtlColors CSlotStatusEdit::OnChildNotify() const {
    return Hovering ? CtlColors{HoverText, HoverBack, HoverBrush} : CtlColors{NormalText, NormalBack, NormalBrush};
}

void CSlotStatusEdit::paint(Painter& p) {
    if (isEnabled()) {
        paintEnabled(p);
    } else {
        paintDisabled(p);
    }
}

void CSlotStatusEdit::paintEnabled(Painter& p) {
    CtlColors colors = OnCtlColor();
    plat::ui::Rect r = clientRect();
    p.setFont(font());
    p.fill(r, colors.brush);
    p.frame3d(r, plat::ui::sysColor(plat::ui::SysColor::BtnShadow), plat::ui::sysColor(plat::ui::SysColor::BtnHighlight));
    p.text(text(), r.inflate(-3), plat::ui::fmt::Left | plat::ui::fmt::NoPrefix, colors.text);
}

// Pieces between CR LF pairs, blanks trimmed, at x 5 and y 15 x n; the piece that reaches the end
// of the text is the last one, so an empty text and a text ending in CR LF draw an empty line.
void CSlotStatusEdit::paintDisabled(Painter& p) {
    std::string t = text();
    // The colour stays in NormalBrush after this paint, so OnCtlColor and OnChildNotify hand it
    // out too while the box is not hovered.
    NormalBrush = DisabledBack.load();
    p.setFont(font());
    p.rectangle(clientRect(), plat::ui::rgb(0, 0, 0), NormalBrush);
    std::string_view rest = t;
    for (int n = 1;; ++n) {
        size_t crlf = rest.find("\r\n");
        // Without a further CR LF, crlf is npos and substr takes all that is left. "A\r\nB" draws
        // A at y 15 and B at y 30.
        std::string_view piece = trimmed(rest.substr(0, crlf));
        p.drawString(std::string(piece.substr(0, kLineChars)), {5, 15 * n}, DisabledText);
        if (crlf == std::string_view::npos) {
            break;
        }
        rest = rest.substr(crlf + 2);
    }
}

void CSlotStatusEdit::mouseMove(Point at) {
    cursor_ = at;
    if (!Hovering) {
        Hovering = 1;
        invalidate();
        setTimer(HoverTimerId, static_cast<uint32_t>(HoverTimerElapse));
    }
}

// Hovering stays set here, so a mouse that returns before the next tick continues the same hover
// without a repaint.
void CSlotStatusEdit::mouseLeave() { cursor_ = {-1, -1}; }

void CSlotStatusEdit::onTimer(int id) {
    if (id == HoverTimerId && !clientRect().contains(cursor_)) {
        Hovering = 0;
        killTimer(HoverTimerId);
        invalidate();
    }
}
