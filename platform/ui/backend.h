// What a window system gives the user-interface layer: native windows for open dialogs, repaints,
// waiting for native input, and the screen's metrics. One backend is installed per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace plat::ui {

class Control;
class Dialog;

struct MenuItem {
    int command = 0;  // 0 for a separator
    std::string text;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The dialog has been opened (its controls exist) or is closing.
    virtual void opened(Dialog& dialog) = 0;
    virtual void closing(Dialog& dialog) = 0;
    // Something of the dialog changed: title, size, or the set of its controls' rectangles.
    virtual void dialogChanged(Dialog& dialog) = 0;
    // The control must be drawn again; its geometry, visibility or state may have changed.
    virtual void invalidate(Control& control) = 0;
    // The text of a control changed, or a line was added to a list: a backend may trace them.
    virtual void textChanged(Control&) {}
    virtual void lineAdded(Control&, const std::string&) {}

    // Blocks until native input or a wake, at most ms; handles the native input that came.
    virtual void waitEvents(uint32_t ms) = 0;
    // Ends a waitEvents early. Any thread.
    virtual void wake() = 0;
    // Blocks until a wake, at most ms, repainting what needs it but handling no input.
    virtual void waitPainting(uint32_t ms) = 0;

    // The full-screen client area (SM_CXFULLSCREEN, SM_CYFULLSCREEN) and the caption height.
    virtual Size screenSize() = 0;
    virtual int captionHeight() = 0;

    // Shows a popup menu at a point of the dialog and returns the chosen command, 0 for none.
    virtual int trackPopupMenu(Dialog& owner, const std::vector<MenuItem>& items, Point at) = 0;
};

// The installed backend (nullptr before one is installed). Installing binds the loop to the
// calling thread, which becomes the user-interface thread.
Backend* backend();
void installBackend(Backend* b);

}  // namespace plat::ui
