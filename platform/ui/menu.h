// Popup menus and cursors of the program, loaded by id from loaders that the resources install.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/backend.h"

namespace plat::ui {

using Menu = std::vector<MenuItem>;

// Loads the first submenu of menu resource `id`; nothing when there is no such menu.
using MenuLoader = std::function<std::optional<Menu>(int id)>;
void installMenuLoader(MenuLoader loader);
std::optional<Menu> loadMenu(int id);

// Loads cursor resource `id` as a cursor shape of the backend; nothing when there is none.
using CursorLoader = std::function<std::optional<int>(int id)>;
void installCursorLoader(CursorLoader loader);
std::optional<int> loadCursor(int id);

}  // namespace plat::ui
