/*
 * Holds one process-wide loader for bitmaps and one for icons, and builds framed one-colour icons
 * without a loader. An install replaces its loader under the shared lock. A load copies the loader
 * under that lock and calls the copy afterwards; with no loader installed the result is empty.
 */
#include "platform/ui/image.h"

#include <mutex>

namespace plat::ui {

namespace {
std::mutex loaderLock;
IconLoader& currentLoader() {
    static IconLoader loader;
    return loader;
}
BitmapLoader& currentBitmapLoader() {
    static BitmapLoader loader;
    return loader;
}
}  // namespace

void installBitmapLoader(BitmapLoader loader) {
    std::lock_guard<std::mutex> guard(loaderLock);
    currentBitmapLoader() = std::move(loader);
}

std::shared_ptr<Bitmap> loadBitmap(int id) {
    BitmapLoader loader;
    {
        std::lock_guard<std::mutex> guard(loaderLock);
        loader = currentBitmapLoader();
    }
    return loader ? loader(id) : nullptr;
}

void installIconLoader(IconLoader loader) {
    std::lock_guard<std::mutex> guard(loaderLock);
    currentLoader() = std::move(loader);
}

Icon loadIcon(int id, int width, int height) {
    IconLoader loader;
    {
        // Only the copy is made under the lock, so a loader may itself load or install images
        // without deadlock.
        std::lock_guard<std::mutex> guard(loaderLock);
        loader = currentLoader();
    }
    return loader ? loader(id, width, height) : Icon{};
}

Icon makePlainIcon(int id, int width, int height, Color face) {
    auto image = std::make_shared<IconImage>();
    image->id = id;
    image->color = Bitmap(width, height, face);
    // The frame is written through unchecked indexes, so width and height must be at least 1.
    for (int x = 0; x < width; ++x) {
        image->color.at(x, 0) = rgb(0, 0, 0);
        image->color.at(x, height - 1) = rgb(0, 0, 0);
    }
    for (int y = 0; y < height; ++y) {
        image->color.at(0, y) = rgb(0, 0, 0);
        image->color.at(width - 1, y) = rgb(0, 0, 0);
    }
    image->mask = Mask{width, height, std::vector<bool>(static_cast<size_t>(width) * height, false)};
    return image;
}

}  // namespace plat::ui
