// The derived images of COwnerDrawButton: masks, grey and darker copies.
#include "app/controls/owner_draw_button.h"

using plat::ui::Bitmap;
using plat::ui::Color;
using plat::ui::Icon;
using plat::ui::IconImage;
using plat::ui::Mask;

namespace {

// Weights the channels and cuts off the fraction: pure red (255, 0, 0) gives 76.245, so all three
// channels become 76.
Color luma(Color c) {
    int y = static_cast<int>(0.299 * plat::ui::red(c) + 0.587 * plat::ui::green(c) + 0.114 * plat::ui::blue(c));
    return plat::ui::rgb(y, y, y);
}

// The result has the requested size whatever the source measures: a larger source is cropped, and
// pixels beyond a smaller one keep the initial 0 without passing through change.
template <class F>
Bitmap mapPixels(const Bitmap& bitmap, int width, int height, F&& change) {
    Bitmap out(width, height, 0);
    for (int y = 0; y < height && y < bitmap.height; ++y) {
        for (int x = 0; x < width && x < bitmap.width; ++x) {
            out.at(x, y) = change(bitmap.at(x, y));
        }
    }
    return out;
}

// A null icon gives a null icon. The mask is taken over unaltered, so the derived icon keeps the
// outline of its source.
Icon mapIcon(const Icon& icon, Color (*change)(Color)) {
    if (!icon) {
        return {};
    }
    auto image = std::make_shared<IconImage>();
    const Bitmap& color = icon->color;
    image->color = mapPixels(color, color.width, color.height,
                             [change](Color c) { return c == plat::ui::rgb(0, 0, 0) ? c : change(c); });
    image->mask = icon->mask;
    return image;
}

Color darker(Color c) { return COwnerDrawButton::DarkenColor(c, 0.25); }

}  // namespace

// Marks the see-through pixels row by row and blackens them in the caller's own bitmap. Grey or
// dark copies have to be derived before this call: afterwards those pixels no longer equal
// transparent, unless it is black, and a mask made from such a copy would miss them.
Mask COwnerDrawButton::MakeMask(Bitmap& bitmap, int width, int height, Color transparent) {
    Mask mask{width, height, std::vector<bool>(static_cast<size_t>(width) * height, false)};
    for (int y = 0; y < height && y < bitmap.height; ++y) {
        for (int x = 0; x < width && x < bitmap.width; ++x) {
            if (bitmap.at(x, y) == transparent) {
                mask.bits[static_cast<size_t>(y) * width + x] = true;
                bitmap.at(x, y) = plat::ui::rgb(0, 0, 0);
            }
        }
    }
    return mask;
}

Bitmap COwnerDrawButton::MakeGrayBitmap(const Bitmap& bitmap, int width, int height, Color transparent) {
    return mapPixels(bitmap, width, height, [transparent](Color c) { return c == transparent ? c : luma(c); });
}

Bitmap COwnerDrawButton::MakeDarkBitmap(const Bitmap& bitmap, int width, int height, Color transparent) {
    return mapPixels(bitmap, width, height, [transparent](Color c) { return c == transparent ? c : darker(c); });
}

Icon COwnerDrawButton::MakeGrayIcon(const Icon& icon) { return mapIcon(icon, luma); }

Icon COwnerDrawButton::MakeDarkIcon(const Icon& icon) { return mapIcon(icon, darker); }

Color COwnerDrawButton::DarkenColor(Color color, double factor) {
    // Written as a negated range test so that NaN is turned away too; the colour then comes back
    // unchanged.
    if (!(factor > 0.0 && factor <= 1.0)) {
        return color;
    }
    // With factor 0.25 a channel of 255 becomes 255 - 63.75 = 191.25, cut to 191; factor 1 gives
    // black.
    auto channel = [factor](int c) { return static_cast<int>(c - factor * c); };
    return plat::ui::rgb(channel(plat::ui::red(color)), channel(plat::ui::green(color)), channel(plat::ui::blue(color)));
}
