// The standard controls of a dialog template: push button, check box, edit, list box, drop-down
// list, static text or icon, and group box, each with its standard look.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/image.h"

namespace plat::ui {

class Button : public Control {
public:
    Button() : Control(ControlKind::PushButton) {}
    // A click as the mouse gives it (BM_CLICK): press and release on the button.
    void click();
    bool isPressed() const { return pressed_; }

    void paint(Painter& p) override;
    void mouseDown(Point at) override;
    void mouseUp(Point at) override;

protected:
    explicit Button(ControlKind kind) : Control(kind) {}
    // A completed press: the button's own behaviour, then the parent is told.
    virtual void clicked();
};

class CheckBox : public Button {
public:
    CheckBox() : Button(ControlKind::CheckBox) {}
    // 0 clear, 1 checked.
    int check() const;
    void setCheck(int state);

    void paint(Painter& p) override;

protected:
    void clicked() override;

private:
    int check_ = 0;
};

class Edit : public Control {
public:
    Edit() : Control(ControlKind::Edit) {}
    // The most characters typing may enter; 0 for no limit.
    void setLimit(size_t chars);
    size_t limit() const { return limit_; }

    void paint(Painter& p) override;
    void mouseDown(Point at) override;
    void keyChar(int ch) override;

private:
    size_t limit_ = 0;
};

class ListBox : public Control {
public:
    ListBox() : Control(ControlKind::ListBox) {}
    // The index of the new line (sorted in, when the list sorts).
    int addString(const std::string& s);
    void deleteString(int index);
    void resetContent();
    int count() const;
    std::string itemText(int index) const;
    std::vector<std::string> items() const;
    // The first line after `after` (-1: from the top), going round, that begins with prefix
    // ignoring letter case; -1 for none (LB_FINDSTRING).
    int findString(int after, const std::string& prefix) const;
    int currentSelection() const;
    void setCurrentSelection(int index);
    int topIndex() const;

    void paint(Painter& p) override;
    void mouseDown(Point at) override;
    void wheel(int lines) override;

    // The vertical scroll bar (with WS_VSCROLL, while not every line shows), and its thumb.
    std::optional<Rect> scrollBar() const;
    Rect scrollThumb(const Rect& bar) const;
    int visibleLines() const;
    // The horizontal scroll bar (with WS_HSCROLL, while the widest line, as last painted, is wider
    // than the list), its thumb, and how far the lines are scrolled to the left, in pixels.
    std::optional<Rect> hScrollBar() const;
    Rect hScrollThumb(const Rect& bar) const;
    int leftOffset() const { return left_; }
    void scrollHorizontally(int pixels);

private:
    static constexpr int kScrollWidth = 16;
    static constexpr int kScrollStep = 8;  // pixels per click on an arrow
    int linesFitting(int height) const;
    bool hScrollShown() const;
    int maxLeft() const;
    void paintScrollBar(Painter& p, const Rect& bar);
    void paintHScrollBar(Painter& p, const Rect& bar);
    std::vector<std::string> items_;
    int selection_ = -1;
    int top_ = 0;
    int left_ = 0;
    int extent_ = 0;  // the widest line and its margins, in pixels
};

class ComboBox : public Control {
public:
    ComboBox() : Control(ControlKind::ComboBox) {}
    int addString(const std::string& s);
    void resetContent();
    int count() const;
    std::string itemText(int index) const;
    int currentSelection() const;
    // Selects without notifying (CB_SETCURSEL); -1 clears.
    void setCurrentSelection(int index);
    // The operator's choice: selects and notifies the parent.
    void choose(int index);

    Rect shownRect() const override;
    void paint(Painter& p) override;
    void mouseDown(Point at) override;

private:
    std::vector<std::string> items_;
    int selection_ = -1;
};

class StaticText : public Control {
public:
    StaticText() : Control(ControlKind::Static) {}
    // The image of an icon static (SS_ICON).
    void setIcon(Icon icon);
    Icon icon() const;

    void paint(Painter& p) override;
    void mouseDown(Point at) override;

private:
    Icon icon_;
};

class GroupBox : public Control {
public:
    GroupBox() : Control(ControlKind::GroupBox) {}
    void paint(Painter& p) override;
};

// The DrawText format of a static control's style.
unsigned staticTextFormat(uint32_t style);

}  // namespace plat::ui
