// A painter without pixels: it records what is drawn, so painting is tested headless.
// Text metrics are fixed: every character is font.height / 2 wide (at least 1), a line is
// font.height high.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/painter.h"

namespace plat::ui {

struct PaintOp {
    enum Kind { Fill, Line, Frame, Frame3d, Text, String, Rotated, IconOp, BitmapOp, Focus };
    Kind kind = Fill;
    Rect rect;              // Fill, Frame, Frame3d, Text (the rectangle given), Focus
    Point from, to;         // Line; String, Rotated, IconOp, BitmapOp use `from` as position
    Color color = 0;        // Fill, Line, Frame, Text, String, Rotated; Frame3d top-left
    Color color2 = 0;       // Frame3d bottom-right
    std::string text;       // Text, String, Rotated
    unsigned format = 0;    // Text
    int angle = 0;          // Rotated, tenths of a degree
    int iconId = 0;         // IconOp
    bool disabled = false;  // IconOp, BitmapOp
    Font font;              // the font selected when the op was drawn
};

class RecordingPainter : public Painter {
public:
    explicit RecordingPainter(Color background = 0) : background_(background) {}

    void fill(const Rect& r, Color c) override;
    void line(Point from, Point to, Color c) override;
    void setFont(const Font& f) override { font_ = f; }
    const Font& font() const override { return font_; }
    int textWidth(const std::string& s) override;
    int lineHeight() override { return font_.height; }
    void drawString(const std::string& s, Point at, Color c) override;
    void drawStringRotated(const std::string& s, Point origin, int tenthsOfDegree, Color c) override;
    void icon(const IconImage& image, Point at, bool disabled) override;
    void bitmap(const Bitmap& image, const Mask* mask, Point at, bool disabled) override;
    Bitmap capture(const Rect& r) override { return Bitmap(r.width(), r.height(), background_); }
    void focusRect(const Rect& r) override;
    void frame(const Rect& r, Color c) override;
    void frame3d(const Rect& r, Color topLeft, Color bottomRight) override;
    // Records one Text op; the lines it lays out are not recorded again as String ops.
    Rect text(const std::string& s, const Rect& r, unsigned format, Color c) override;

    const std::vector<PaintOp>& ops() const { return ops_; }
    std::vector<PaintOp> opsOf(PaintOp::Kind kind) const;
    void clear() { ops_.clear(); }

private:
    PaintOp& add(PaintOp::Kind kind);

    Color background_;
    Font font_;
    bool inText_ = false;
    std::vector<PaintOp> ops_;
};

}  // namespace plat::ui
