/*
 * Plays the operator by calling the input methods of controls and dialogs directly, with no window
 * in between. Input to a control first passes a check that refuses a missing, hidden or disabled
 * control and a dialog that takes no input; leaving a control needs only that it exists. A key is
 * queued on the top dialog instead.
 */
#include "platform/ui/headless/driver.h"

#include "platform/ui/controls.h"

namespace plat::ui::headless {

namespace {

Control* inputControl(Dialog& dialog, int id) {
    Control* c = dialog.item(id);
    if (!c || !dialog.acceptsInput() || !c->isVisible() || !c->isEnabled()) {
        return nullptr;
    }
    return c;
}

// In the control's own coordinates, so its position is left out: 75 x 23 gives (37, 11).
Point middle(const Control& c) { return {c.rect().width() / 2, c.rect().height() / 2}; }

}  // namespace

Dialog* topDialog() {
    auto open = Dialog::openDialogs();
    return open.empty() ? nullptr : open.back();
}

bool click(Dialog& dialog, int id) {
    Control* c = inputControl(dialog, id);
    if (!c) {
        return false;
    }
    c->mouseMove(middle(*c));
    c->mouseDown(middle(*c));
    c->mouseUp(middle(*c));
    return true;
}

bool doubleClick(Dialog& dialog, int id) {
    if (!click(dialog, id)) {
        return false;
    }
    Control* c = dialog.item(id);
    // Takes the place of the second press, as in the FLTK window; its release follows.
    c->doubleClick(middle(*c));
    c->mouseUp(middle(*c));
    return true;
}

bool hover(Dialog& dialog, int id) {
    Control* c = inputControl(dialog, id);
    if (!c) {
        return false;
    }
    c->mouseMove(middle(*c));
    return true;
}

bool leave(Dialog& dialog, int id) {
    Control* c = dialog.item(id);
    if (!c) {
        return false;
    }
    c->mouseLeave();
    return true;
}

bool choose(Dialog& dialog, int id, int index) {
    Control* c = inputControl(dialog, id);
    // A refused control is null, fails both casts and ends in false.
    if (auto* combo = dynamic_cast<ComboBox*>(c)) {
        if (index < 0 || index >= combo->count()) {
            return false;
        }
        combo->choose(index);
        return true;
    }
    if (auto* list = dynamic_cast<ListBox*>(c)) {
        if (index < 0 || index >= list->count()) {
            return false;
        }
        int lineHeight = list->font().height;
        list->mouseDown({2, 2 + (index - list->topIndex()) * lineHeight + lineHeight / 2});
        return true;
    }
    return false;
}

bool type(Dialog& dialog, int id, const std::string& text) {
    Control* c = inputControl(dialog, id);
    if (!c) {
        return false;
    }
    c->setFocus();
    for (char ch : text) {
        // One call for each byte; the cast keeps bytes above 0x7F from turning negative.
        c->keyChar(static_cast<unsigned char>(ch));
    }
    return true;
}

void pressKey(int key) {
    if (Dialog* top = topDialog()) {
        top->postKey(key);
    }
}

void resizeWindow(Dialog& dialog, const Rect& outer, int sizeType) { dialog.windowMovedBySystem(outer, sizeType); }

bool sysCommand(Dialog& dialog, int command) {
    for (const auto& item : dialog.systemMenu()) {
        if (item.command != 0 && item.command == command) {
            dialog.onSysCommand(command);
            return true;
        }
    }
    return false;
}

RecordingPainter paint(Control& control, Color background) {
    RecordingPainter p(background);
    control.paint(p);
    return p;
}

}  // namespace plat::ui::headless
