// The FLTK window of one open dialog and the widgets of its controls.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>

#include <map>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

namespace plat::ui::fltk {

// One control: its rectangle on screen, drawn by the control, input handed to it.
class ControlWidget : public Fl_Widget {
public:
    explicit ControlWidget(Control& control);
    void draw() override;
    int handle(int event) override;
    // Takes over the control's rectangle, visibility and tooltip.
    void sync();

private:
    Point local() const;
    Control& control_;
};

class DialogWindow : public Fl_Double_Window {
public:
    explicit DialogWindow(Dialog& dialog);
    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    void sync();
    void syncControl(Control& control);

private:
    bool syncing_ = false;
    static void closeCallback(Fl_Widget* widget, void* data);
    Dialog& dialog_;
    std::map<Control*, ControlWidget*> widgets_;
};

}  // namespace plat::ui::fltk
