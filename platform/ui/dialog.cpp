/*
 * Runs modal windows as nested pumps of the shared loop. doModal puts the dialog on top of a
 * stack, deactivates the one below, pumps until endDialog has set ended_, and then undoes these
 * steps. Translated keys that act as clicks go to onCommand, which prefers a registered handler
 * and falls back to onOK or onCancel. Other threads reach the dialog either by a blocking invoke
 * or by a queued closure that does nothing once the dialog is destroyed.
 */
#include "platform/ui/dialog.h"

#include <algorithm>

#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/system_colors.h"

namespace plat::ui {

namespace {
// Open dialogs in the order they opened; only the user-interface thread touches it.
std::vector<Dialog*>& stack() {
    static std::vector<Dialog*> open;
    return open;
}
}  // namespace

Dialog::Dialog(const DialogTemplate& t)
    : template_(t), units_(baseUnitsOf(t.fontFace, t.fontPoints)), self_(std::make_shared<Dialog*>(this)) {
    loop();  // made first, so a dialog of static lifetime is destroyed before the loop is
    font_.face = t.fontFace;
    font_.height = units_.y;
    // The default 8-point font gives units of 5 by 13 pixels, so a client area of 200 by 100 units
    // becomes 250 by 163 pixels (162.5 rounded up).
    Rect client = toPixels({0, 0, t.at.width, t.at.height}, units_);
    client_ = {client.width(), client.height()};
    Rect origin = toPixels({t.at.x, t.at.y, 0, 0}, units_);
    window_ = Rect::fromSize(origin.left, origin.top, client_.width, client_.height);
}

// The controls are not touched here: a subclass's own controls are gone already.
Dialog::~Dialog() {
    *self_ = nullptr;
    std::erase(stack(), this);
}

Control& Dialog::add(Control& control, int id, RectDu at, const std::string& text, uint32_t style) {
    control.parent_ = this;
    control.id_ = id;
    control.rect_ = mapDialogRect(at);
    // Disabled and Hidden move out of the style into flags of their own, so the stored style never
    // contradicts a later change of either flag.
    control.style_ = style & ~(ws::Disabled | ws::Hidden);
    control.enabled_ = !(style & ws::Disabled);
    control.visible_ = !(style & ws::Hidden);
    control.text_ = text;
    control.font_ = font_;
    controls_.push_back(&control);
    // Runs last, so the control already has its parent, rectangle, text and font when it hears of
    // the attachment.
    control.onAttach();
    return control;
}

Control* Dialog::item(int id) const {
    // With duplicate ids the control added first wins.
    auto it = std::find_if(controls_.begin(), controls_.end(), [id](Control* c) { return c->id() == id; });
    return it == controls_.end() ? nullptr : *it;
}

void Dialog::moveWindow(const Rect& outer) {
    loop().invoke([&] {
        window_ = outer;
        client_ = {outer.width(), outer.height()};
        if (open_ && backend()) {
            backend()->dialogChanged(*this);
        }
    });
}

void Dialog::windowMovedBySystem(const Rect& outer, int sizeType) {
    // Compared before the record is overwritten. A plain move stays silent, while minimizing or
    // maximizing is reported even at an unchanged size.
    bool sized = outer.width() != client_.width || outer.height() != client_.height;
    window_ = outer;
    client_ = {outer.width(), outer.height()};
    if (sized || sizeType != kRestored) {
        onSize(sizeType, client_.width, client_.height);
    }
}

std::string Dialog::title() const {
    // The caption is copied on the user-interface thread, so a caller on another thread never
    // reads the string while setTitle changes it.
    return loop().invoke([&] { return template_.caption; });
}

void Dialog::setTitle(const std::string& title) {
    loop().invoke([&] {
        template_.caption = title;
        if (open_ && backend()) {
            backend()->dialogChanged(*this);
        }
    });
}

std::vector<Dialog*> Dialog::openDialogs() { return stack(); }

bool Dialog::acceptsInput() const { return open_ && !stack().empty() && stack().back() == this; }

int Dialog::doModal() {
    if (open_) {
        return -1;
    }
    open_ = true;
    // Whichever dialog is on top at this moment becomes the owner; it must be read before this
    // dialog is pushed.
    owner_ = stack().empty() ? nullptr : stack().back();
    if (owner_) {
        owner_->activated(false);
    }
    stack().push_back(this);
    if (backend()) {
        backend()->opened(*this);
    }
    // ended_ is not cleared at the start, so an endDialog made before the run counts:
    // initialization is skipped and runModal returns without pumping.
    if (!ended_) {
        onInitDialog();
    }
    loop().runModal(this, [this] { return ended_; });
    // The loop's own return value is not used, since ended_ alone tells a given result from a
    // quit. A result given before the quit is still returned.
    int result = ended_ ? result_ : -1;
    if (backend()) {
        backend()->closing(*this);
    }
    std::erase(stack(), this);
    open_ = false;
    ended_ = false;
    focus_ = nullptr;
    // The owner is activated only after this dialog has left the stack, so acceptsInput can
    // already hold for it when its controls are told.
    if (owner_ && owner_->isOpen()) {
        owner_->activated(true);
    }
    return result;
}

void Dialog::endDialog(int result) {
    // From another thread the call travels as a post, which also wakes the sleeping pump. If it is
    // called twice before the run ends, the last result stands.
    loop().invoke([&] {
        result_ = result;
        ended_ = true;
    });
}

void Dialog::activated(bool active) {
    for (Control* c : controls_) {
        c->windowActivated(active);
    }
}

void Dialog::onNotify(int id, int code, std::function<void()> handler) {
    // One handler is kept for each id and code; registering again replaces the earlier one.
    handlers_[{id, code}] = std::move(handler);
}

void Dialog::onCommand(int id, int code) {
    auto it = handlers_.find({id, code});
    // A handler for IDOK or IDCANCEL replaces the default, so the dialog stays open unless that
    // handler ends it.
    if (it != handlers_.end()) {
        it->second();
    } else if (code == notify::Clicked && id == IDOK) {
        onOK();
    } else if (code == notify::Clicked && id == IDCANCEL) {
        onCancel();
    }
}

std::function<void()> Dialog::whileAlive(std::function<void()> fn) {
    // The closure watches the shared cell, not the dialog. The cell holds null from the
    // destructor's first statement and expires with the members, hence the two tests below.
    std::weak_ptr<Dialog*> alive = self_;
    return [alive, fn = std::move(fn)] {
        auto self = alive.lock();
        if (self && *self) {
            fn();
        }
    };
}

void Dialog::postToSelf(std::function<void()> fn) { loop().post(whileAlive(std::move(fn))); }

void Dialog::postViewToSelf(std::function<void()> fn) { loop().postView(whileAlive(std::move(fn))); }

void Dialog::postKey(int key) {
    postToSelf([this, key] {
        // Only a modal run translates keys; the system's own waits dispatch them untranslated,
        // and an untranslated key reaches no control of these windows.
        if (loop().translatingFor() != nullptr) {
            preTranslateKey(key);
        }
    });
}

bool Dialog::preTranslateKey(int key) {
    // The table comes first, so an accelerator on Escape or Return overrides the built-in meaning.
    // Command 0 means the key has no entry.
    if (int command = accelerators_.command(key); command != 0) {
        onCommand(command, notify::Clicked);
        return true;
    }
    if (key == vk::Escape) {
        onCommand(IDCANCEL, notify::Clicked);
        return true;
    }
    // The first usable default button in the order of adding is clicked. Without one, the key is
    // left unconsumed and does not reach the focused control.
    if (key == vk::Return) {
        for (Control* c : controls_) {
            bool isDefault = c->kind() == ControlKind::PushButton && (c->style() & bs::TypeMask) == bs::DefPushButton;
            if (isDefault && c->isEnabled() && c->isVisible()) {
                onCommand(c->id(), notify::Clicked);
                return true;
            }
        }
        return false;
    }
    if (focus_ && focus_->isEnabled()) {
        focus_->keyChar(key);
        return true;
    }
    return false;
}

void Dialog::postDeviceChange(uint32_t event, uint32_t data) {
    postToSelf([this, event, data] { onDeviceChange(event, data); });
}

void Dialog::paintBackground(Painter& p) {
    p.fill({0, 0, client_.width, client_.height}, sysColor(SysColor::BtnFace));
}

void Dialog::invalidate() {
    if (open_ && backend()) {
        backend()->dialogChanged(*this);
    }
}

void Dialog::setFocus(Control* control) {
    if (focus_ == control) {
        return;
    }
    Control* old = focus_;
    // Set before either control is told, so a control that asks for the focus during the change
    // sees the new holder.
    focus_ = control;
    if (old) {
        old->focusChanged(false);
    }
    if (control) {
        control->focusChanged(true);
    }
}

Control* Dialog::nextTabStop(Control* from) const {
    auto it = std::find(controls_.begin(), controls_.end(), from);
    // The search starts after `from` and wraps round: with four controls and `from` at index 2, it
    // looks at 3, 0, 1 and then 2, which is skipped. An unknown or null `from` starts at 0.
    size_t start = it == controls_.end() ? 0 : static_cast<size_t>(it - controls_.begin()) + 1;
    for (size_t k = 0; k < controls_.size(); ++k) {
        Control* c = controls_[(start + k) % controls_.size()];
        if (c != from && (c->style() & ws::TabStop) && c->isEnabled() && c->isVisible()) {
            return c;
        }
    }
    return nullptr;
}

}  // namespace plat::ui
