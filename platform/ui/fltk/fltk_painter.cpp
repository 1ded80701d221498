/*
 * Turns a control's drawing calls into FLTK ones, shifting each point from the control's
 * coordinates to the window's by `x0_` and `y0_`. FLTK's clip, colour, font and line style are
 * global, so a painter pushes its clip when made and pops it when destroyed, and painters must
 * nest. Drawing methods set the colour they need, while the font stays as last set.
 */
#include "platform/ui/fltk/fltk_painter.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

namespace plat::ui::fltk {

namespace {

Fl_Font fltkFace(const Font& f) {
    Fl_Font base = f.face.find("Times") != std::string::npos ? FL_TIMES
                   : f.face.find("Courier") != std::string::npos ? FL_COURIER
                                                                 : FL_HELVETICA;
    // FLTK numbers a family as plain, bold, italic, bold italic, so the attributes are added to
    // the base: bold italic Courier is FL_COURIER + 3.
    return base + (f.weight >= 600 ? FL_BOLD : 0) + (f.italic ? FL_ITALIC : 0);
}

// FLTK sizes are roughly the em height; the layouts give the cell height.
Fl_Fontsize fltkSize(const Font& f) { return static_cast<Fl_Fontsize>(std::max(6, f.height * 85 / 100)); }

int sign(int v) { return (v > 0) - (v < 0); }

// The embossed look of a disabled image: light grey from the luma.
Color disabledLook(Color c) {
    // Black gives 128 and white 128 + 127 = 255, so the result stays in the light half of the
    // greys.
    int y = (red(c) * 299 + green(c) * 587 + blue(c) * 114) / 1000;
    int v = 128 + y / 2;
    return rgb(v, v, v);
}

}  // namespace

FltkPainter::FltkPainter(int x, int y, int w, int h) : x0_(x), y0_(y) {
    fl_push_clip(x, y, w, h);
    setFont(font_);
}

FltkPainter::~FltkPainter() {
    fl_line_style(0);
    fl_pop_clip();
}

void FltkPainter::color(Color c) { fl_color(static_cast<uchar>(red(c)), static_cast<uchar>(green(c)), static_cast<uchar>(blue(c))); }

void FltkPainter::fill(const Rect& r, Color c) {
    if (r.empty()) {
        return;
    }
    color(c);
    fl_rectf(x0_ + r.left, y0_ + r.top, r.width(), r.height());
}

void FltkPainter::line(Point from, Point to, Color c) {
    if (from == to) {
        return;
    }
    color(c);
    // The end point is left out: (0,0) to (10,0) paints x 0 to 9. Each axis steps back by one
    // towards `from`, whichever way the line runs.
    Point end{to.x - sign(to.x - from.x), to.y - sign(to.y - from.y)};
    fl_line(x0_ + from.x, y0_ + from.y, x0_ + end.x, y0_ + end.y);
}

void FltkPainter::setFont(const Font& f) {
    font_ = f;
    fl_font(fltkFace(f), fltkSize(f));
}

int FltkPainter::textWidth(const std::string& s) { return static_cast<int>(fl_width(s.c_str())); }

int FltkPainter::lineHeight() { return std::max(fl_height(), font_.height); }

void FltkPainter::drawString(const std::string& s, Point at, Color c) {
    color(c);
    int baseline = at.y + (lineHeight() + fl_height()) / 2 - fl_descent();
    fl_draw(s.c_str(), x0_ + at.x, y0_ + baseline);
    if (font_.underline) {
        fl_line(x0_ + at.x, y0_ + baseline + 1, x0_ + at.x + textWidth(s), y0_ + baseline + 1);
    }
}

void FltkPainter::drawStringRotated(const std::string& s, Point origin, int tenthsOfDegree, Color c) {
    color(c);
    fl_draw(tenthsOfDegree / 10, s.c_str(), x0_ + origin.x, y0_ + origin.y);
}

void FltkPainter::pixels(const Bitmap& image, const Mask* mask, Point at, bool disabled) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // A set mask entry means transparent: what lies under the pixel stays.
            if (mask && mask->at(x, y)) {
                continue;
            }
            Color c = image.at(x, y);
            color(disabled ? disabledLook(c) : c);
            fl_point(x0_ + at.x + x, y0_ + at.y + y);
        }
    }
}

void FltkPainter::icon(const IconImage& image, Point at, bool disabled) { pixels(image.color, &image.mask, at, disabled); }

void FltkPainter::bitmap(const Bitmap& image, const Mask* mask, Point at, bool disabled) {
    pixels(image, mask, at, disabled);
}

Bitmap FltkPainter::capture(const Rect& r) {
    Bitmap out(r.width(), r.height(), 0);
    std::vector<uchar> rgbData(static_cast<size_t>(r.width()) * r.height() * 3);
    if (fl_read_image(rgbData.data(), x0_ + r.left, y0_ + r.top, r.width(), r.height())) {
        for (size_t i = 0; i < out.pixels.size(); ++i) {
            // Three bytes a pixel, row by row: pixel 2 takes bytes 6 to 8. A failed read leaves
            // the bitmap as constructed.
            out.pixels[i] = rgb(rgbData[3 * i], rgbData[3 * i + 1], rgbData[3 * i + 2]);
        }
    }
    return out;
}

void FltkPainter::focusRect(const Rect& r) {
    color(rgb(0, 0, 0));
    fl_line_style(FL_DOT);
    fl_rect(x0_ + r.left, y0_ + r.top, r.width(), r.height());
    // The style would otherwise stay dotted for the lines drawn next.
    fl_line_style(0);
}

}  // namespace plat::ui::fltk
