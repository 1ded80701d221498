// The painter of the FLTK backend: draws into the current FLTK window, in the client coordinates
// of one control (origin and clip at the control's rectangle).
#pragma once

#include "platform/ui/painter.h"

namespace plat::ui::fltk {

class FltkPainter : public Painter {
public:
    // Clips to the w x h area at (x, y) of the window being drawn, while the painter lives.
    FltkPainter(int x, int y, int w, int h);
    ~FltkPainter() override;
    FltkPainter(const FltkPainter&) = delete;
    FltkPainter& operator=(const FltkPainter&) = delete;

    void fill(const Rect& r, Color c) override;
    void line(Point from, Point to, Color c) override;
    void setFont(const Font& f) override;
    const Font& font() const override { return font_; }
    int textWidth(const std::string& s) override;
    int lineHeight() override;
    void drawString(const std::string& s, Point at, Color c) override;
    void drawStringRotated(const std::string& s, Point origin, int tenthsOfDegree, Color c) override;
    void icon(const IconImage& image, Point at, bool disabled) override;
    void bitmap(const Bitmap& image, const Mask* mask, Point at, bool disabled) override;
    Bitmap capture(const Rect& r) override;
    void focusRect(const Rect& r) override;

private:
    void color(Color c);
    void pixels(const Bitmap& image, const Mask* mask, Point at, bool disabled);
    int x0_, y0_;
    Font font_;
};

}  // namespace plat::ui::fltk
