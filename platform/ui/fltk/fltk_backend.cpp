/*
 * Shows dialogs as FLTK windows and runs FLTK's event loop for them. A window is made when its
 * dialog opens and belongs to `windows_` until the dialog closes; calls about a change, a control
 * or a popup look it up there and do nothing for a dialog without one. FLTK's events pass through
 * a filter that refuses input, but not painting, while a painting-only wait lasts.
 */
#include "platform/ui/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <X11/Xlib.h>

#include "platform/ui/dialog.h"
#include "platform/ui/fltk/dialog_window.h"
#include "platform/ui/message_box.h"

namespace plat::ui::fltk {

namespace {

// While set, the windows repaint but take no input: what the operator does meanwhile is dropped.
bool inputHeld = false;

bool isInput(int event) {
    switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
    case FL_ENTER:
    case FL_LEAVE:
    case FL_MOUSEWHEEL:
    case FL_KEYDOWN:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_CLOSE:
    case FL_PASTE:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE: return true;
    default: return false;
    }
}

int dispatch(int event, Fl_Window* window) {
    if (inputHeld && isInput(event)) {
        return 0;
    }
    // Fl::handle would call this dispatcher again without end; Fl::handle_ goes straight to FLTK's
    // own handling.
    return Fl::handle_(event, window);
}

}  // namespace

FltkBackend::FltkBackend() {
    Fl::lock();  // lets other threads wake the loop with Fl::awake
    Fl::visual(FL_DOUBLE | FL_RGB);
    Fl::event_dispatch(dispatch);
}

FltkBackend::~FltkBackend() {
    // Another backend may have been installed since; that one is left in place.
    if (backend() == this) {
        installBackend(nullptr);
    }
}

void FltkBackend::opened(Dialog& dialog) {
    auto window = std::make_unique<DialogWindow>(dialog);
    if (Dialog::openDialogs().size() > 1) {
        window->set_modal();
    }
    window->show();
    windows_[&dialog] = std::move(window);
}

void FltkBackend::closing(Dialog& dialog) {
    auto it = windows_.find(&dialog);
    if (it != windows_.end()) {
        it->second->hide();
        windows_.erase(it);
    }
}

void FltkBackend::dialogChanged(Dialog& dialog) {
    auto it = windows_.find(&dialog);
    if (it != windows_.end()) {
        it->second->sync();
    }
}

void FltkBackend::invalidate(Control& control) {
    auto it = windows_.find(control.parent());
    if (it != windows_.end()) {
        it->second->syncControl(control);
    }
}

// FLTK counts in seconds: 250 ms becomes 0.25, where a whole-number division would give 0 and not
// wait.
void FltkBackend::waitEvents(uint32_t ms) { Fl::wait(ms / 1000.0); }

void FltkBackend::wake() { Fl::awake(); }

void FltkBackend::waitPainting(uint32_t ms) {
    inputHeld = true;
    Fl::wait(ms / 1000.0);
    inputHeld = false;
}

Size FltkBackend::screenSize() {
    int x, y, w, h;
    Fl::screen_work_area(x, y, w, h);
    return {w, h - captionHeight()};
}

int FltkBackend::trackPopupMenu(Dialog& owner, const std::vector<MenuItem>& items, Point at) {
    auto it = windows_.find(&owner);
    if (it == windows_.end() || items.empty()) {
        return 0;
    }
    std::vector<Fl_Menu_Item> menu;
    for (const auto& item : items) {
        // A command of 0 marks a separator. FLTK draws it through a flag on the entry before it,
        // so a separator that comes first is left out.
        if (item.command == 0) {
            if (!menu.empty()) {
                menu.back().flags |= FL_MENU_DIVIDER;
            }
            continue;
        }
        Fl_Menu_Item entry{};
        // The entry only borrows the text, so `items` must stay unchanged until the popup returns.
        entry.text = item.text.c_str();
        entry.user_data_ = reinterpret_cast<void*>(static_cast<intptr_t>(item.command));
        menu.push_back(entry);
    }
    menu.push_back(Fl_Menu_Item{});
    Fl_Group::current(nullptr);
    const Fl_Menu_Item* chosen = menu.front().popup(it->second->x() + at.x, it->second->y() + at.y);
    // 0 means that nothing was chosen; no entry can carry it, since separators were skipped above.
    return chosen ? static_cast<int>(reinterpret_cast<intptr_t>(chosen->user_data_)) : 0;
}

bool displayAvailable() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

FltkBackend& install() {
    static FltkBackend instance;
    installBackend(&instance);
    installMessageBoxes();
    return instance;
}

}  // namespace plat::ui::fltk
