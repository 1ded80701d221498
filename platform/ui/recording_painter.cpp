/*
 * Turns painting calls into a list of PaintOp records instead of pixels. Drawing methods call
 * add(), which stamps the kind and current font on a new entry, then fill in the fields that kind
 * uses. Formatted text is recorded as a single op, after which the base painter still lays it out,
 * so the caller gets a real used rectangle. inText_ is set for just that time and keeps the lines
 * out of the list.
 */
#include "platform/ui/recording_painter.h"

#include <algorithm>

namespace plat::ui {

// The reference points into ops_ and holds only until the next add(), which may move the entries.
// The font is copied, so a later setFont() leaves recorded ops as they were.
PaintOp& RecordingPainter::add(PaintOp::Kind kind) {
    PaintOp& op = ops_.emplace_back();
    op.kind = kind;
    op.font = font_;
    return op;
}

void RecordingPainter::fill(const Rect& r, Color c) {
    PaintOp& op = add(PaintOp::Fill);
    op.rect = r;
    op.color = c;
}

void RecordingPainter::line(Point from, Point to, Color c) {
    PaintOp& op = add(PaintOp::Line);
    op.from = from;
    op.to = to;
    op.color = c;
}

int RecordingPainter::textWidth(const std::string& s) {
    // Counts bytes, so a two-byte UTF-8 character is two cells wide. With height 13, "abcd"
    // measures 4 * 6 = 24; height 1 would give 0 and is raised to 1.
    return static_cast<int>(s.size()) * std::max(1, font_.height / 2);
}

void RecordingPainter::drawString(const std::string& s, Point at, Color c) {
    if (inText_) {
        return;
    }
    PaintOp& op = add(PaintOp::String);
    op.text = s;
    op.from = at;
    op.color = c;
}

void RecordingPainter::drawStringRotated(const std::string& s, Point origin, int tenthsOfDegree, Color c) {
    PaintOp& op = add(PaintOp::Rotated);
    op.text = s;
    op.from = origin;
    op.angle = tenthsOfDegree;
    op.color = c;
}

void RecordingPainter::icon(const IconImage& image, Point at, bool disabled) {
    PaintOp& op = add(PaintOp::IconOp);
    op.iconId = image.id;
    op.rect = Rect::fromSize(at.x, at.y, image.color.width, image.color.height);
    op.from = at;
    op.disabled = disabled;
}

// The mask leaves no trace in the op: masked and unmasked bitmaps are recorded alike.
void RecordingPainter::bitmap(const Bitmap& image, const Mask*, Point at, bool disabled) {
    PaintOp& op = add(PaintOp::BitmapOp);
    op.rect = Rect::fromSize(at.x, at.y, image.width, image.height);
    op.from = at;
    op.disabled = disabled;
}

void RecordingPainter::focusRect(const Rect& r) { add(PaintOp::Focus).rect = r; }

void RecordingPainter::frame(const Rect& r, Color c) {
    PaintOp& op = add(PaintOp::Frame);
    op.rect = r;
    op.color = c;
}

void RecordingPainter::frame3d(const Rect& r, Color topLeft, Color bottomRight) {
    PaintOp& op = add(PaintOp::Frame3d);
    op.rect = r;
    op.color = topLeft;
    op.color2 = bottomRight;
}

Rect RecordingPainter::text(const std::string& s, const Rect& r, unsigned format, Color c) {
    PaintOp& op = add(PaintOp::Text);
    op.text = s;
    op.rect = r;
    op.format = format;
    op.color = c;
    inText_ = true;
    // The qualified call is needed: a plain text() would dispatch back here without end. All
    // fields of op are set beforehand because the layout may draw and so move ops_.
    Rect used = Painter::text(s, r, format, c);
    inText_ = false;
    return used;
}

std::vector<PaintOp> RecordingPainter::opsOf(PaintOp::Kind kind) const {
    std::vector<PaintOp> out;
    // Copies in drawing order, so the result outlives clear().
    std::copy_if(ops_.begin(), ops_.end(), std::back_inserter(out), [kind](const PaintOp& op) { return op.kind == kind; });
    return out;
}

}  // namespace plat::ui
