// Pixel images: bitmaps with an optional transparency mask, and icons. The program's icons come
// from a loader that the resources install (by id, like LoadImage of an icon resource).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/geometry.h"

namespace plat::ui {

// A colour image; pixels row by row from the top-left corner.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;

    Bitmap() = default;
    Bitmap(int w, int h, Color fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    Color at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    Color& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    bool empty() const { return width <= 0 || height <= 0; }
};

// A monochrome mask of the size of its image: true where the background shows through.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<bool> bits;

    bool at(int x, int y) const { return bits[static_cast<size_t>(y) * width + x]; }
};

// An icon: a colour image and its mask. Shared and immutable once made.
struct IconImage {
    int id = 0;  // resource id it was loaded from; 0 for a derived icon
    Bitmap color;
    Mask mask;
};
using Icon = std::shared_ptr<const IconImage>;

// Loads icon `id` of the program; width and height 0 ask for the resource's own size.
// An empty result means the icon does not exist.
using IconLoader = std::function<Icon(int id, int width, int height)>;
void installIconLoader(IconLoader loader);
Icon loadIcon(int id, int width = 0, int height = 0);

// Loads bitmap `id` of the program; nullptr when it does not exist.
using BitmapLoader = std::function<std::shared_ptr<Bitmap>(int id)>;
void installBitmapLoader(BitmapLoader loader);
std::shared_ptr<Bitmap> loadBitmap(int id);

// An icon of a plain w x h image in one colour, framed, with nothing transparent: what the
// resources use for pictures they do not carry as pixels, and what tests draw.
Icon makePlainIcon(int id, int width, int height, Color face);

}  // namespace plat::ui
