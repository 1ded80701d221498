// A child control of a dialog, at a rectangle in the dialog's client pixels. A control belongs to
// the user-interface thread: its setters and getters called from another thread run there, as a
// sent message does, and the caller waits for them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/event_loop.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/painter.h"
#include "platform/ui/styles.h"

namespace plat::ui {

class Dialog;

enum class ControlKind { PushButton, CheckBox, Edit, ListBox, ComboBox, Static, GroupBox };

class Control : public TimerTarget {
public:
    explicit Control(ControlKind kind) : kind_(kind) {}
    virtual ~Control() = default;

    ControlKind kind() const { return kind_; }
    int id() const { return id_; }
    Dialog* parent() const { return parent_; }

    // Geometry in the parent's client pixels; the client rectangle starts at 0,0.
    Rect rect() const;
    Rect clientRect() const;
    void move(const Rect& r);
    // The part of the rectangle shown on screen (a drop-down list shows only its edit part).
    virtual Rect shownRect() const { return rect(); }

    uint32_t style() const;
    uint32_t exStyle() const;
    void modifyStyle(uint32_t remove, uint32_t add);
    void modifyExStyle(uint32_t remove, uint32_t add);

    std::string text() const;
    void setText(const std::string& text);
    bool isEnabled() const;
    void enable(bool on);
    bool isVisible() const;
    void show(bool on);
    Font font() const;
    void setFont(const Font& font);
    bool hasFocus() const;
    void setFocus();
    // Asks for a repaint.
    void invalidate();

    // The tooltip shown while the mouse rests on the control; empty or inactive shows none.
    void setTooltip(const std::string& text, bool active);
    std::string tooltip() const;

    // A name under which a tracing backend reports the control's text changes and added lines;
    // controls without a name are not traced.
    void setTraceName(const std::string& name) { traceName_ = name; }
    const std::string& traceName() const { return traceName_; }

    void setTimer(int id, uint32_t ms) { loop().setTimer(this, id, ms); }
    void killTimer(int id) { loop().killTimer(this, id); }
    void onTimer(int) override {}

    // The control has been put into its dialog (its id, rectangle, style and text are set): the
    // hook of a class that takes over a template's control.
    virtual void onAttach() {}
    // The mouse cursor shape while the mouse is over the control; 0 for the standard arrow.
    virtual int cursorShape() const { return 0; }

    // Draws the control in its client coordinates.
    virtual void paint(Painter& p);

    // Input in client coordinates, from the backend or a test driver, on the UI thread.
    virtual void mouseMove(Point at);
    virtual void mouseLeave();
    virtual void mouseDown(Point at);
    virtual void mouseUp(Point at);
    virtual void doubleClick(Point at);
    virtual void wheel(int lines);
    // A typed character (editing controls) or a key the control handles itself.
    virtual void keyChar(int ch);
    virtual void focusChanged(bool gained);
    virtual void enabledChanged(bool enabled);
    // The control's window became the active window, or another window (a dialog opened over it)
    // took that place.
    virtual void windowActivated(bool) {}

protected:
    // Sends a notification code to the parent dialog (WM_COMMAND).
    void notifyParent(int code);
    bool pressed_ = false;

private:
    friend class Dialog;
    ControlKind kind_;
    Dialog* parent_ = nullptr;
    int id_ = 0;
    Rect rect_;
    uint32_t style_ = 0;
    uint32_t exStyle_ = 0;
    std::string text_;
    bool enabled_ = true;
    bool visible_ = true;
    Font font_;
    std::string tooltip_;
    bool tooltipActive_ = false;
    std::string traceName_;
};

}  // namespace plat::ui
