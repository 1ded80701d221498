// What the controls draw with. A backend supplies the primitives; frames, 3-D frames and
// formatted text are built on them unless a painter records them as they are (tests).
#pragma once

#include <string>

#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/image.h"

namespace plat::ui {

// Text formats, values as DrawText's.
namespace fmt {
inline constexpr unsigned Left = 0x0;
inline constexpr unsigned Center = 0x1;
inline constexpr unsigned Right = 0x2;
inline constexpr unsigned VCenter = 0x4;
inline constexpr unsigned Bottom = 0x8;
inline constexpr unsigned WordBreak = 0x10;
inline constexpr unsigned SingleLine = 0x20;
inline constexpr unsigned NoPrefix = 0x800;
}  // namespace fmt

class Painter {
public:
    virtual ~Painter() = default;

    virtual void fill(const Rect& r, Color c) = 0;
    // A one-pixel solid line that ends before `to`.
    virtual void line(Point from, Point to, Color c) = 0;
    virtual void setFont(const Font& f) = 0;
    virtual const Font& font() const = 0;
    virtual int textWidth(const std::string& s) = 0;
    virtual int lineHeight() = 0;
    // One line of text with its cell's top-left corner at `at`, transparent background.
    virtual void drawString(const std::string& s, Point at, Color c) = 0;
    // One line rotated counter-clockwise about its baseline origin.
    virtual void drawStringRotated(const std::string& s, Point origin, int tenthsOfDegree, Color c) = 0;
    // An icon or a masked bitmap with its top-left corner at `at`; disabled draws the embossed
    // grey look of a disabled image.
    virtual void icon(const IconImage& image, Point at, bool disabled) = 0;
    virtual void bitmap(const Bitmap& image, const Mask* mask, Point at, bool disabled) = 0;
    // The pixels now under r (what a transparent control shows through).
    virtual Bitmap capture(const Rect& r) = 0;
    // The dotted focus rectangle.
    virtual void focusRect(const Rect& r) = 0;

    // A one-pixel frame on the inside of r.
    virtual void frame(const Rect& r, Color c);
    // Draw3dRect: top and left edges in one colour, right and bottom in the other.
    virtual void frame3d(const Rect& r, Color topLeft, Color bottomRight);
    // DrawText: lines split at line feeds (unless SingleLine), wrapped at blanks with WordBreak,
    // aligned in r; "&" marks a mnemonic unless NoPrefix. Returns the rectangle of the text.
    virtual Rect text(const std::string& s, const Rect& r, unsigned format, Color c);

    // DrawText with DT_CALCRECT: r's top-left corner with the size the text needs.
    Rect measure(const std::string& s, const Rect& r, unsigned format);
    // Rectangle(): a frame in the pen colour around a fill in the brush colour.
    void rectangle(const Rect& r, Color pen, Color brush);
};

}  // namespace plat::ui
