#include "platform/ui/fltk/dialog_window.h"

#include <FL/Fl.H>

#include "platform/ui/controls.h"
#include "platform/ui/fltk/fltk_painter.h"

namespace plat::ui::fltk {

namespace {

// The virtual key of an FLTK key, 0 for keys the windows do not use.
int virtualKey(int key) {
    switch (key) {
    case FL_Enter:
    case FL_KP_Enter: return vk::Return;
    case FL_Escape: return vk::Escape;
    case FL_BackSpace: return vk::Back;
    case FL_Tab: return vk::Tab;
    case ' ': return vk::Space;
    default: break;
    }
    if (key >= 'a' && key <= 'z') {
        return key - 'a' + 'A';
    }
    if (key >= '0' && key <= '9') {
        return key;
    }
    return 0;
}

bool typesText(const Control& c) {
    return c.kind() == ControlKind::Edit && c.hasFocus() && c.isEnabled() && !(c.style() & es::ReadOnly);
}

}  // namespace

ControlWidget::ControlWidget(Control& control)
    : Fl_Widget(control.shownRect().left, control.shownRect().top, control.shownRect().width(),
                control.shownRect().height()),
      control_(control) {
    sync();
}

void ControlWidget::sync() {
    Rect r = control_.shownRect();
    if (r.left != x() || r.top != y() || r.width() != w() || r.height() != h()) {
        resize(r.left, r.top, r.width(), r.height());
    }
    control_.isVisible() ? show() : hide();
    std::string tip = control_.tooltip();
    copy_tooltip(tip.empty() ? nullptr : tip.c_str());
    redraw();
}

void ControlWidget::draw() {
    FltkPainter painter(x(), y(), w(), h());
    control_.paint(painter);
}

Point ControlWidget::local() const { return {Fl::event_x() - x(), Fl::event_y() - y()}; }

int ControlWidget::handle(int event) {
    Dialog* dialog = control_.parent();
    if (!dialog || !dialog->acceptsInput()) {
        return 0;
    }
    switch (event) {
    case FL_ENTER:
        control_.mouseMove(local());
        if (control_.cursorShape()) {
            window()->cursor(static_cast<Fl_Cursor>(control_.cursorShape()));
        }
        return 1;
    case FL_MOVE:
    case FL_DRAG: control_.mouseMove(local()); return 1;
    case FL_LEAVE:
        window()->cursor(FL_CURSOR_DEFAULT);
        control_.mouseLeave();
        return 1;
    case FL_PUSH:
        if (Fl::event_button() != FL_LEFT_MOUSE || !control_.isEnabled()) {
            return 1;
        }
        if (Fl::event_clicks()) {
            control_.doubleClick(local());
        } else {
            control_.mouseDown(local());
        }
        return 1;
    case FL_RELEASE: control_.mouseUp(local()); return 1;
    case FL_MOUSEWHEEL: control_.wheel(Fl::event_dy() * 3); return 1;
    default: return Fl_Widget::handle(event);
    }
}

DialogWindow::DialogWindow(Dialog& dialog)
    : Fl_Double_Window(dialog.windowRect().left, dialog.windowRect().top, dialog.clientSize().width,
                       dialog.clientSize().height),
      dialog_(dialog) {
    copy_label(dialog.title().c_str());
    for (Control* c : dialog.controls()) {
        auto* widget = new ControlWidget(*c);  // owned by the window from here on
        widgets_[c] = widget;
    }
    end();
    callback(closeCallback, this);
}

void DialogWindow::closeCallback(Fl_Widget*, void* data) {
    auto* self = static_cast<DialogWindow*>(data);
    // Escape reaches the window's callback too; it is a key, not the close button.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
        self->dialog_.postKey(vk::Escape);
        return;
    }
    Dialog* dialog = &self->dialog_;
    dialog->postToSelf([dialog] { dialog->onClose(); });
}

// A redraw of some controls only (FL_DAMAGE_CHILD) leaves the background alone: FLTK then draws
// only the damaged controls, and a background painted over the damaged area would wipe out any
// control that shares it without being damaged (a hidden control lying over a visible one, as the
// hidden Settings button lies over Eject, damages that area whenever it is enabled or disabled).
void DialogWindow::draw() {
    if (damage() & ~FL_DAMAGE_CHILD) {
        FltkPainter painter(0, 0, w(), h());
        dialog_.paintBackground(painter);
    }
    draw_children();
    FltkPainter overlay(0, 0, w(), h());
    dialog_.paintOverlay(overlay);
}

int DialogWindow::handle(int event) {
    // The system menu opens with the right mouse button on the window's own background.
    if (event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE && dialog_.acceptsInput() &&
        !dialog_.systemMenu().empty()) {
        Point at{Fl::event_x(), Fl::event_y()};
        bool onControl = false;
        for (Control* c : dialog_.controls()) {
            onControl |= c->isVisible() && c->shownRect().contains(at);
        }
        if (!onControl) {
            Dialog* dialog = &dialog_;
            int command = backend()->trackPopupMenu(*dialog, dialog->systemMenu(), at);
            if (command != 0) {
                dialog->postToSelf([dialog, command] { dialog->onSysCommand(command); });
            }
            return 1;
        }
    }
    if ((event == FL_KEYDOWN || event == FL_SHORTCUT) && dialog_.acceptsInput()) {
        Control* focus = dialog_.focus();
        const char* text = Fl::event_text();
        bool character = Fl::event_length() == 1 && static_cast<unsigned char>(text[0]) >= 0x20;
        if (focus && typesText(*focus) && (character || Fl::event_key() == FL_BackSpace)) {
            focus->keyChar(character ? static_cast<unsigned char>(text[0]) : vk::Back);
            return 1;
        }
        int key = virtualKey(Fl::event_key());
        if (key != 0) {
            dialog_.postKey(key);
            return 1;
        }
    }
    return Fl_Double_Window::handle(event);
}

// A size the operator gives the window reaches the dialog; a window as large as the work area
// counts as maximized.
void DialogWindow::resize(int x, int y, int w, int h) {
    bool sized = w != this->w() || h != this->h();
    bool moved = x != this->x() || y != this->y();
    Fl_Double_Window::resize(x, y, w, h);
    if (syncing_ || (!sized && !moved)) {
        return;
    }
    int ax, ay, aw, ah;
    Fl::screen_work_area(ax, ay, aw, ah);
    int type = w >= aw && h >= ah - 30 ? Dialog::kMaximized : Dialog::kRestored;
    Dialog* dialog = &dialog_;
    Rect outer = Rect::fromSize(x, y, w, h);
    dialog->postToSelf([dialog, outer, type] { dialog->windowMovedBySystem(outer, type); });
}

void DialogWindow::sync() {
    copy_label(dialog_.title().c_str());
    Rect outer = dialog_.windowRect();
    syncing_ = true;
    resize(outer.left, outer.top, dialog_.clientSize().width, dialog_.clientSize().height);
    syncing_ = false;
    for (auto& [control, widget] : widgets_) {
        widget->sync();
    }
    redraw();
}

void DialogWindow::syncControl(Control& control) {
    auto it = widgets_.find(&control);
    if (it != widgets_.end()) {
        it->second->sync();
    }
}

}  // namespace plat::ui::fltk
