/*
 * Keeps the state that a dialog's controls share and carries changes of it to the screen. Setters
 * that go through loop().invoke change the member and ask for the repaint in one step on the
 * user-interface thread. Repaints leave through invalidate, and notifications go up to the dialog
 * through notifyParent. The input handlers here are mostly empty defaults for derived controls to
 * override.
 */
#include "platform/ui/control.h"

#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"

namespace plat::ui {

Rect Control::rect() const { return rect_; }

Rect Control::clientRect() const { return {0, 0, rect_.width(), rect_.height()}; }

void Control::move(const Rect& r) {
    loop().invoke([&] {
        rect_ = r;
        invalidate();
    });
}

uint32_t Control::style() const { return style_; }
uint32_t Control::exStyle() const { return exStyle_; }

void Control::modifyStyle(uint32_t remove, uint32_t add) {
    loop().invoke([&] {
        // Removal comes first, so a bit named in both masks ends up set: style 6, remove 2, add 3
        // gives 7.
        style_ = (style_ & ~remove) | add;
        invalidate();
    });
}

void Control::modifyExStyle(uint32_t remove, uint32_t add) {
    loop().invoke([&] {
        exStyle_ = (exStyle_ & ~remove) | add;
        invalidate();
    });
}

std::string Control::text() const {
    return loop().invoke([&] { return text_; });
}

void Control::setText(const std::string& text) {
    loop().invoke([&] {
        if (text == text_) {
            return;
        }
        text_ = text;
        invalidate();
        if (backend() && parent_) {
            backend()->textChanged(*this);
        }
    });
}

bool Control::isEnabled() const {
    return loop().invoke([&] { return enabled_; });
}

void Control::enable(bool on) {
    loop().invoke([&] {
        if (on == enabled_) {
            return;
        }
        enabled_ = on;
        if (!on) {
            // A press under way is dropped, so the release that follows finds pressed_ false and
            // gives no click.
            pressed_ = false;
        }
        enabledChanged(on);
        invalidate();
    });
}

bool Control::isVisible() const {
    return loop().invoke([&] { return visible_; });
}

void Control::show(bool on) {
    loop().invoke([&] {
        visible_ = on;
        invalidate();
    });
}

Font Control::font() const { return font_; }

void Control::setFont(const Font& font) {
    loop().invoke([&] {
        font_ = font;
        invalidate();
    });
}

bool Control::hasFocus() const { return parent_ && parent_->focus() == this; }

void Control::setFocus() {
    if (parent_) {
        parent_->setFocus(this);
    }
}

void Control::invalidate() {
    // Until the dialog is open a change only stays in the members.
    if (backend() && parent_ && parent_->isOpen()) {
        backend()->invalidate(*this);
    }
}

void Control::setTooltip(const std::string& text, bool active) {
    tooltip_ = text;
    tooltipActive_ = active;
    invalidate();
}

std::string Control::tooltip() const { return tooltipActive_ ? tooltip_ : std::string(); }

void Control::paint(Painter&) {}
void Control::mouseMove(Point) {}
void Control::mouseLeave() {}
void Control::mouseDown(Point) {}
void Control::mouseUp(Point) {}
// The second press of a fast pair counts as an ordinary press, so quick clicking loses none.
void Control::doubleClick(Point at) { mouseDown(at); }
void Control::wheel(int) {}
void Control::keyChar(int) {}
void Control::focusChanged(bool) { invalidate(); }
void Control::enabledChanged(bool) {}

void Control::notifyParent(int code) {
    if (parent_) {
        parent_->onCommand(id_, code);
    }
}

}  // namespace plat::ui
