/*
 * Keeps the menu loader and the cursor loader behind one lock; a load gives nothing until its
 * loader is installed.
 */
#include "platform/ui/menu.h"

#include <mutex>

namespace plat::ui {

namespace {
std::mutex loaderLock;
MenuLoader menuLoader;
CursorLoader cursorLoader;
}  // namespace

void installMenuLoader(MenuLoader loader) {
    std::lock_guard<std::mutex> guard(loaderLock);
    menuLoader = std::move(loader);
}

std::optional<Menu> loadMenu(int id) {
    // The loader runs with this non-recursive lock held, so it must not call the functions of this
    // file.
    std::lock_guard<std::mutex> guard(loaderLock);
    return menuLoader ? menuLoader(id) : std::nullopt;
}

void installCursorLoader(CursorLoader loader) {
    std::lock_guard<std::mutex> guard(loaderLock);
    cursorLoader = std::move(loader);
}

std::optional<int> loadCursor(int id) {
    std::lock_guard<std::mutex> guard(loaderLock);
    return cursorLoader ? cursorLoader(id) : std::nullopt;
}

}  // namespace plat::ui
