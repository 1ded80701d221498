// A dialog: a window whose controls sit at rectangles given in dialog units, run modally by a
// nested pump of the loop. The subclass adds its template's controls in its constructor, its own
// members by reference (the data exchange of the system's windows) and the rest owned here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/accelerators.h"
#include "platform/ui/backend.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/painter.h"

namespace plat::ui {

struct DialogTemplate {
    std::string caption;
    std::string fontFace = "MS Sans Serif";
    int fontPoints = 8;
    RectDu at;  // position and client size in dialog units
};

class Dialog : public TimerTarget {
public:
    explicit Dialog(const DialogTemplate& t);
    virtual ~Dialog();

    // Puts a control of the template at its rectangle; the dialog does not own it.
    Control& add(Control& control, int id, RectDu at, const std::string& text = {}, uint32_t style = 0);
    // Makes a control of the template that the dialog owns.
    template <class T>
    T& create(int id, RectDu at, const std::string& text = {}, uint32_t style = 0) {
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        owned_.push_back(std::move(owned));
        add(ref, id, at, text, style);
        return ref;
    }
    // The control with this id, nullptr for none.
    Control* item(int id) const;
    const std::vector<Control*>& controls() const { return controls_; }

    const BaseUnits& baseUnits() const { return units_; }
    Rect mapDialogRect(RectDu r) const { return toPixels(r, units_); }
    // The client area in pixels, and where the window sits on the screen (outer rectangle).
    Size clientSize() const { return client_; }
    Rect windowRect() const { return window_; }
    void moveWindow(const Rect& outer);
    // The window system moved or sized the window (the operator did): the dialog's record follows
    // and, when the size changed, onSize runs (WM_SIZE). For backends and test drivers.
    void windowMovedBySystem(const Rect& outer, int sizeType);
    // Size types of onSize, as WM_SIZE's.
    static constexpr int kRestored = 0, kMinimized = 1, kMaximized = 2;
    virtual void onSize(int, int, int) {}
    std::string title() const;
    void setTitle(const std::string& title);
    const Font& font() const { return font_; }

    // The modal run: opens the window, runs onInitDialog, pumps until endDialog and closes.
    // Returns the result given to endDialog, or -1 when the loop quit first. A dialog ended before
    // its run begins ends the run at once with that result.
    int doModal();
    void endDialog(int result);
    bool isOpen() const { return open_; }
    // The result given to endDialog while the run ends; -1 before.
    int result() const { return ended_ ? result_ : -1; }
    // The open dialogs, the one on top last.
    static std::vector<Dialog*> openDialogs();
    // Whether the dialog takes input (it is open and no dialog it owns runs over it).
    bool acceptsInput() const;
    // The window became the active one, or lost that place (WM_ACTIVATE): its controls hear of it.
    void activated(bool active);

    // Handlers of the template's controls.
    void onClicked(int id, std::function<void()> handler) { onNotify(id, notify::Clicked, std::move(handler)); }
    void onNotify(int id, int code, std::function<void()> handler);
    // A notification of a control (WM_COMMAND): the registered handler; IDOK and IDCANCEL clicks
    // without one run onOK and onCancel.
    virtual void onCommand(int id, int code);

    virtual bool onInitDialog() { return true; }
    virtual void onOK() { endDialog(IDOK); }
    virtual void onCancel() { endDialog(IDCANCEL); }
    // The window's close button.
    virtual void onClose() { onCancel(); }

    void setTimer(int id, uint32_t ms) { loop().setTimer(this, id, ms); }
    void killTimer(int id) { loop().killTimer(this, id); }
    void onTimer(int) override {}

    // A key pressed while the dialog is active; queued like the keyboard's messages. Any thread.
    void postKey(int key);
    // The key translation of a modal run (PreTranslateMessage): true when it consumed the key.
    // By default a key of the accelerator table gives its command; otherwise Enter clicks the
    // default button, Escape cancels and other keys go to the control with the focus.
    virtual bool preTranslateKey(int key);
    void setAccelerators(AcceleratorTable table) { accelerators_ = std::move(table); }
    const AcceleratorTable& accelerators() const { return accelerators_; }

    // The window's system menu: the items the window adds, and the command chosen from it.
    void appendSystemMenu(const MenuItem& item) { systemMenu_.push_back(item); }
    const std::vector<MenuItem>& systemMenu() const { return systemMenu_; }
    virtual void onSysCommand(int) {}

    // A device-change message (WM_DEVICECHANGE), queued for the user-interface thread. Any thread.
    void postDeviceChange(uint32_t event, uint32_t data);
    virtual void onDeviceChange(uint32_t, uint32_t) {}

    // Painting of the window itself, under its controls, and over them.
    virtual void paintBackground(Painter& p);
    virtual void paintOverlay(Painter&) {}
    void invalidate();

    Control* focus() const { return focus_; }
    void setFocus(Control* control);
    // The next enabled, visible tab-stop control after `from`, nullptr for none.
    Control* nextTabStop(Control* from) const;

    // Runs fn on the user-interface thread while the dialog lives. Any thread.
    void postToSelf(std::function<void()> fn);
    // The same for a change of what the dialog shows (EventLoop::postView).
    void postViewToSelf(std::function<void()> fn);

private:
    friend class Control;
    std::function<void()> whileAlive(std::function<void()> fn);
    DialogTemplate template_;
    BaseUnits units_;
    Font font_;
    Size client_;
    Rect window_;
    std::vector<Control*> controls_;
    std::vector<std::unique_ptr<Control>> owned_;
    std::map<std::pair<int, int>, std::function<void()>> handlers_;
    AcceleratorTable accelerators_;
    std::vector<MenuItem> systemMenu_;
    Control* focus_ = nullptr;
    Dialog* owner_ = nullptr;
    bool open_ = false;
    bool ended_ = false;
    int result_ = 0;
    std::shared_ptr<Dialog*> self_;
};

}  // namespace plat::ui
