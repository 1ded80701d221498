/*
 * Builds borders, boxes and aligned text out of the painter's own fill, drawString, textWidth and
 * lineHeight. Measuring and drawing share one layout step, so both break the lines alike for the
 * same rectangle and format. Rectangles exclude their right and bottom edges, hence the - 1 in the
 * border code.
 */
#include "platform/ui/painter.h"

#include <algorithm>

#include "platform/ui/text_layout.h"

namespace plat::ui {

// 96 pixels and 72 points to the inch; the 36 rounds to nearest for sizes that are not negative: 8
// points give 804 / 72 = 11.
int pointsToPixels(int points) { return (points * 96 + 36) / 72; }

void Painter::frame(const Rect& r, Color c) {
    fill({r.left, r.top, r.right, r.top + 1}, c);
    fill({r.left, r.bottom - 1, r.right, r.bottom}, c);
    fill({r.left, r.top, r.left + 1, r.bottom}, c);
    fill({r.right - 1, r.top, r.right, r.bottom}, c);
}

void Painter::frame3d(const Rect& r, Color topLeft, Color bottomRight) {
    // The top and left edges stop one pixel short, which leaves the top-right and bottom-left
    // corners to the second colour.
    fill({r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    fill({r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    fill({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    fill({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

namespace {

struct Layout {
    std::vector<std::string> lines;
    int width = 0;
    int lineHeight = 0;
};

Layout layOut(Painter& p, const std::string& s, const Rect& r, unsigned format) {
    Layout out;
    // Mnemonic marks are removed before measuring, so they take up no width.
    std::string shown = (format & fmt::NoPrefix) ? s : stripMnemonics(s);
    auto measure = [&p](const std::string& line) { return p.textWidth(line); };
    out.lines = layoutLines(shown, r.width(), (format & fmt::WordBreak) != 0, (format & fmt::SingleLine) != 0,
                            measure);
    for (const auto& line : out.lines) {
        out.width = std::max(out.width, p.textWidth(line));
    }
    out.lineHeight = p.lineHeight();
    return out;
}

}  // namespace

Rect Painter::measure(const std::string& s, const Rect& r, unsigned format) {
    Layout l = layOut(*this, s, r, format);
    // Alignment and the height of r play no part here: the result starts at the top-left corner of
    // r and may be taller than r.
    return {r.left, r.top, r.left + l.width, r.top + l.lineHeight * static_cast<int>(l.lines.size())};
}

Rect Painter::text(const std::string& s, const Rect& r, unsigned format, Color c) {
    Layout l = layOut(*this, s, r, format);
    int total = l.lineHeight * static_cast<int>(l.lines.size());
    int y = r.top;
    // Vertical alignment applies to single-line text only. With a height of 20 and a line of 14,
    // VCenter starts 3 pixels down.
    if (format & fmt::SingleLine) {
        if (format & fmt::VCenter) {
            y = r.top + (r.height() - total) / 2;
        } else if (format & fmt::Bottom) {
            y = r.bottom - total;
        }
    }
    // Starts with left and right swapped so that the first line sets both; later lines can only
    // widen it.
    Rect used{r.right, y, r.left, y + total};
    for (const auto& line : l.lines) {
        int w = textWidth(line);
        int x = r.left;
        if (format & fmt::Center) {
            x = r.left + (r.width() - w) / 2;
        } else if (format & fmt::Right) {
            x = r.right - w;
        }
        drawString(line, {x, y}, c);
        used.left = std::min(used.left, x);
        used.right = std::max(used.right, x + w);
        y += l.lineHeight;
    }
    return used;
}

void Painter::rectangle(const Rect& r, Color pen, Color brush) {
    // Fill first, since the brush covers the border pixels too.
    fill(r, brush);
    frame(r, pen);
}

}  // namespace plat::ui
