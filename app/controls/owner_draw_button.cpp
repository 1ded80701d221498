/*
 * Draws a push button or check box by itself, with images, state colours, a hover look, a tooltip
 * and a popup menu. Setters store state, mostly return 0 or a small error code, and repaint on
 * request. Mouse, focus and enable events maintain Hovering, and a click flips the check or runs
 * the menu before the base class is told. Painting goes through DrawItem, which first records the
 * pressed, focused and disabled state and then layers background, frame, image, caption and focus
 * rectangle. Element 0 of the image arrays is the "in" picture, element 1 the optional "out" one.
 */
#include "app/controls/owner_draw_button.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"
#include "platform/ui/system_colors.h"
#include "resources/string_table.h"

using plat::ui::Point;
using plat::ui::SysColor;
using plat::ui::sysColor;

namespace {
constexpr unsigned kDlgcButton = 0x2000;
constexpr unsigned kDlgcDefPushButton = 0x10;
constexpr unsigned kDlgcUndefPushButton = 0x20;
constexpr int kTipMaxWidth = 400;
constexpr int kBalloonTip = 0x40;
}  // namespace

// Goes through the same methods as later resets; the 0 arguments keep the two setters from asking
// for a repaint.
COwnerDrawButton::COwnerDrawButton() {
    ReleaseImages(0);
    ResetColors(0);
    SetPressOffsetStyle(0, 0);
}

COwnerDrawButton::~COwnerDrawButton() { ReleaseImages(1); }

void COwnerDrawButton::repaintIf(int repaint) {
    if (repaint) {
        invalidate();
    }
}

// --- Images

int COwnerDrawButton::SetIconIds(int inId, int outId) { return SetIconIdsSized(inId, 0, 0, outId, 0, 0); }

int COwnerDrawButton::SetIconIdsSized(int inId, int inWidth, int inHeight, int outId, int outWidth, int outHeight) {
    plat::ui::Icon in = plat::ui::loadIcon(inId, inWidth, inHeight);
    // These two values are not resource numbers: they ask for the "out" icon to be made from the
    // "in" icon, so nothing is loaded for them.
    bool derived = outId == kOutDarker || outId == kOutGray;
    plat::ui::Icon out = derived || outId == kOutNone ? nullptr : plat::ui::loadIcon(outId, outWidth, outHeight);
    return SetIconHandles(in, out, derived ? outId : kOutNone);
}

int COwnerDrawButton::SetIconHandles(plat::ui::Icon in, plat::ui::Icon out, int outKind) {
    // The old images go first, bitmaps included, so a failed call leaves the button without any
    // image.
    ReleaseImages(1);
    if (!in || in->color.empty()) {
        return 1;
    }
    Icons[0] = {in, in->color.width, in->color.height};
    if (outKind == kOutDarker) {
        out = MakeDarkIcon(in);
    } else if (outKind == kOutGray) {
        out = MakeGrayIcon(in);
    }
    // A missing "out" icon is allowed: DrawIconImage then uses the "in" icon for both states. One
    // that is present but empty makes the call fail.
    if (out) {
        if (out->color.empty()) {
            ReleaseImages(1);
            return 1;
        }
        Icons[1] = {out, out->color.width, out->color.height};
    }
    invalidate();
    return 0;
}

int COwnerDrawButton::SetBitmapIds(int inId, Color inTransparent, int outId, Color outTransparent) {
    auto in = plat::ui::loadBitmap(inId);
    bool derived = outId == kOutDarker || outId == kOutGray;
    auto out = derived || outId == kOutNone ? nullptr : plat::ui::loadBitmap(outId);
    return SetBitmapHandles(in, inTransparent, out, outTransparent, derived ? outId : kOutNone);
}

int COwnerDrawButton::SetBitmapHandles(std::shared_ptr<plat::ui::Bitmap> in, Color inTransparent,
                                       std::shared_ptr<plat::ui::Bitmap> out, Color outTransparent, int outKind) {
    // Clears the icons as well, because DrawItem prefers an icon and would otherwise never show
    // the new bitmap.
    ReleaseImages(1);
    if (!in || in->empty()) {
        return 1;
    }
    Bitmaps[0].handle = in;
    Bitmaps[0].width = in->width;
    Bitmaps[0].height = in->height;
    Bitmaps[0].transparent = inTransparent;
    if (outKind == kOutDarker || outKind == kOutGray) {
        auto derived = outKind == kOutDarker ? MakeDarkBitmap(*in, in->width, in->height, inTransparent)
                                             : MakeGrayBitmap(*in, in->width, in->height, inTransparent);
        out = std::make_shared<plat::ui::Bitmap>(std::move(derived));
        // The derived picture was made with the first one's transparent colour, so its mask must
        // be built from that colour too, whatever the caller passed.
        outTransparent = inTransparent;
    }
    if (out) {
        if (out->empty()) {
            ReleaseImages(1);
            return 1;
        }
        Bitmaps[1].handle = out;
        Bitmaps[1].width = out->width;
        Bitmaps[1].height = out->height;
        Bitmaps[1].transparent = outTransparent;
    }
    // Masks are made once both records are complete, so that painting needs no colour comparison;
    // a set mask pixel is a transparent one.
    for (auto& b : Bitmaps) {
        if (b.handle) {
            b.mask = MakeMask(*b.handle, b.width, b.height, b.transparent);
        }
    }
    invalidate();
    return 0;
}

int COwnerDrawButton::ReleaseImages(int) {
    for (auto& icon : Icons) {
        icon = {};
    }
    for (auto& bitmap : Bitmaps) {
        bitmap = {};
    }
    return 0;
}

int COwnerDrawButton::FitToImage() {
    // An icon wins over a bitmap, as in DrawItem; -1 stands for no image and leaves size and
    // margins alone.
    int w = Icons[0].handle ? Icons[0].width : Bitmaps[0].handle ? Bitmaps[0].width : -1;
    int h = Icons[0].handle ? Icons[0].height : Bitmaps[0].height;
    if (w >= 0) {
        ImageMarginX = ImageMarginY = 0;
        Rect r = rect();
        // The top-left corner stays and the right and bottom edges move, so a 32 by 32 image makes
        // the button 32 by 32.
        move({r.left, r.top, r.left + w, r.top + h});
    }
    return 0;
}

// --- Looks

int COwnerDrawButton::SetFlatLook(int flag, int repaint) {
    Flat = flag;
    repaintIf(repaint);
    return 0;
}

int COwnerDrawButton::SetImageAlign(uint8_t alignment, int repaint) {
    if (alignment > kAlignOver) {
        return 4;
    }
    ImageAlign = alignment;
    repaintIf(repaint);
    return 0;
}

int COwnerDrawButton::SetPressOffsetStyle(uint8_t style, int repaint) {
    if (style > 1) {
        return 6;
    }
    // Style 0 moves the pressed contents by (1, 1), style 1 straight down by 2 pixels.
    PressOffsetX = style == 0 ? 1 : 0;
    PressOffsetY = style == 0 ? 1 : 2;
    repaintIf(repaint);
    return 0;
}

int COwnerDrawButton::SetChecked(int check, int repaint) {
    // A button that is no check box ignores the call and still returns 0.
    if (CheckBoxStyle) {
        Checked = check != 0;
        repaintIf(repaint);
    }
    return 0;
}

int COwnerDrawButton::ResetColors(int repaint) {
    for (uint8_t i : {kBackIn, kBackOut, kBackFocus}) {
        StateColors[i] = sysColor(SysColor::BtnFace);
    }
    for (uint8_t i : {kTextIn, kTextOut, kTextFocus}) {
        StateColors[i] = sysColor(SysColor::BtnText);
    }
    repaintIf(repaint);
    return 0;
}

int COwnerDrawButton::SetStateColor(uint8_t index, Color color, int repaint) {
    // The six colours have the indexes 0 to 5; a higher one is refused with code 3 before the
    // array is touched.
    if (index > 5) {
        return 3;
    }
    StateColors[index] = color;
    repaintIf(repaint);
    return 0;
}

int COwnerDrawButton::GetStateColor(uint8_t index, Color* color) const {
    if (index > 5) {
        return 3;
    }
    *color = StateColors[index];
    return 0;
}

int COwnerDrawButton::ShadeStateColor(uint8_t index, int16_t shade, int repaint) {
    if (index > 5) {
        return 3;
    }
    if (shade < -255 || shade > 255) {
        return 5;
    }
    Color c = StateColors[index];
    int r = plat::ui::red(c), g = plat::ui::green(c), b = plat::ui::blue(c);
    // One shift serves all three channels, limited by the one nearest its end, so the differences
    // between channels survive. For (200, 100, 50) a shade of 80 shrinks to 55 and gives (255,
    // 155, 105); -80 shrinks to -50 and gives (150, 50, 0).
    int s = shade > 0 ? std::min({static_cast<int>(shade), 255 - r, 255 - g, 255 - b})
                      : std::max({static_cast<int>(shade), -r, -g, -b});
    StateColors[index] = plat::ui::rgb(r + s, g + s, b + s);
    repaintIf(repaint);
    return 0;
}

int COwnerDrawButton::SetTrackAlways(int flag) {
    TrackAlways = flag;
    return 0;
}

int COwnerDrawButton::SetHoverCursor(int cursorId, int repaint) {
    // Cleared first, so 0 removes the cursor and a failed load leaves none rather than the old
    // one.
    HoverCursor = 0;
    if (cursorId == 0) {
        return 0;
    }
    auto cursor = plat::ui::loadCursor(cursorId);
    if (!cursor) {
        return 1;
    }
    HoverCursor = *cursor;
    repaintIf(repaint);
    return 0;
}

int COwnerDrawButton::SetFlatBorder(int flag, int repaint) {
    FlatBorder = flag;
    repaintIf(repaint);
    return 0;
}

int COwnerDrawButton::SetFlatFocus(int flag, int repaint) {
    FlatFocus = flag;
    repaintIf(repaint);
    return 0;
}

// --- Tooltip

void COwnerDrawButton::applyTooltip() { setTooltip(Tip.text, Tip.hasTool && Tip.active); }

// Can be called any number of times; the mouse handlers do so on each event, and only the first
// call has an effect. The tip starts inactive and shows nothing until a text is set.
int COwnerDrawButton::CreateTip() {
    if (!Tip.created) {
        Tip.created = true;
        Tip.active = false;
        Tip.maxWidth = kTipMaxWidth;
        applyTooltip();
    }
    return 0;
}

int COwnerDrawButton::SetTipText(const std::string& text, int activate) {
    // An empty text changes nothing: an earlier tip keeps its text and its active state.
    if (text.empty()) {
        return 0;
    }
    CreateTip();
    Tip.hasTool = true;
    Tip.text = text;
    Tip.active = activate != 0;
    applyTooltip();
    return 0;
}

int COwnerDrawButton::SetTipTextId(unsigned stringId, int activate) {
    std::string text = LoadResString(stringId);
    return text.empty() ? 0 : SetTipText(text, activate);
}

int COwnerDrawButton::EnableTip(int activate) {
    // Without a text set before, there is no tool to switch on, and the call is ignored.
    if (Tip.hasTool) {
        Tip.active = activate != 0;
        applyTooltip();
    }
    return 0;
}

int COwnerDrawButton::UseBalloonTip() {
    TipStyle |= kBalloonTip;
    return 0;
}

// --- Background, link, menu

int COwnerDrawButton::UseParentBackground(int repaint) {
    Transparent = 1;
    // Dropping the stored picture makes the next paint capture the background again.
    Background.reset();
    repaintIf(repaint);
    return 0;
}

int COwnerDrawButton::CaptureBackground(Painter* painter) {
    // Only meaningful in transparent mode and with a painter to copy from; otherwise code 5 is
    // returned and the stored picture is kept.
    if (!Transparent || !painter) {
        return 5;
    }
    Background = painter->capture(clientRect());
    return 0;
}

int COwnerDrawButton::SetLink(const std::string& text) {
    // Zeroing the array and copying at most one byte less than its size keeps the text terminated;
    // a longer text is cut.
    std::memset(Link, 0, sizeof Link);
    std::memcpy(Link, text.data(), std::min(text.size(), sizeof Link - 1));
    return 0;
}

int COwnerDrawButton::SetPopupMenu(int menuId, plat::ui::Dialog* target, int repaint) {
    // The old menu, its target and the tracking flag go first, so a menu that fails to load leaves
    // the button without one.
    PopupMenu.reset();
    PopupTarget = nullptr;
    PopupTracking = 0;
    if (menuId != 0) {
        PopupMenu = plat::ui::loadMenu(menuId);
        if (!PopupMenu) {
            return 1;
        }
        // Kept as a plain pointer and used after a later choice, so the dialog must outlive its
        // use here.
        PopupTarget = target;
    }
    repaintIf(repaint);
    return 0;
}

int COwnerDrawButton::SetPopupCallback(std::function<void(plat::ui::Menu&, intptr_t)> callback, intptr_t lParam) {
    // Called on each click, before the menu opens, with the menu about to be shown, so entries can
    // be adjusted to the moment.
    PopupCallback = std::move(callback);
    PopupCallbackParam = lParam;
    return 0;
}

// --- Messages

void COwnerDrawButton::onAttach() {
    // The style must be read before the type bits are replaced by OwnerDraw below, since
    // afterwards they no longer tell a check box or a default button.
    uint32_t s = style();
    CheckBoxStyle = (s & 0x2) != 0;
    DefaultButton = (s & plat::ui::bs::TypeMask) == plat::ui::bs::DefPushButton;
    modifyStyle(plat::ui::bs::TypeMask, plat::ui::bs::OwnerDraw);
}

// States 1 and 2 both count as checked; there is no separate third look.
void COwnerDrawButton::SetCheck(int state) { SetChecked(state == 1 || state == 2 ? 1 : 0, 1); }

void COwnerDrawButton::SetButtonStyle(uint32_t style) {
    uint32_t type = style & plat::ui::bs::TypeMask;
    // Only the two push-button types change the default flag; another type leaves it as it was.
    if (type == plat::ui::bs::DefPushButton) {
        DefaultButton = 1;
    } else if (type == plat::ui::bs::PushButton) {
        DefaultButton = 0;
    }
    // Replaces the whole style but forces the OwnerDraw type, so the button goes on painting
    // itself when a dialog moves the default button around.
    modifyStyle(~0u, (style & ~plat::ui::bs::TypeMask) | plat::ui::bs::OwnerDraw);
}

unsigned COwnerDrawButton::GetDlgCode() const {
    return kDlgcButton | (DefaultButton ? kDlgcDefPushButton : kDlgcUndefPushButton);
}

void COwnerDrawButton::OnSysColorChange() {
    Background.reset();
    // Goes back to the system colours, so colours set with SetStateColor are lost and must be set
    // again.
    ResetColors(1);
}

void COwnerDrawButton::OnActivate(bool active) {
    if (!active) {
        EndHover();
    }
}

void COwnerDrawButton::OnCancelMode() { EndHover(); }

// The common way out of the hover look for leaving, losing focus, deactivation and disabling. The
// test on Hovering keeps repeated calls from causing repaints.
void COwnerDrawButton::EndHover() {
    if (Flat && Hovering) {
        Hovering = 0;
        invalidate();
    }
}

void COwnerDrawButton::focusChanged(bool gained) {
    Button::focusChanged(gained);
    if (!gained) {
        EndHover();
    }
}

void COwnerDrawButton::enabledChanged(bool enabled) {
    if (!enabled) {
        // Focus moves on before the button goes dead, so the keyboard is not left on a disabled
        // control.
        if (hasFocus() && parent()) {
            parent()->setFocus(parent()->nextTabStop(this));
        }
        EndHover();
    }
}

void COwnerDrawButton::mouseMove(Point at) {
    CreateTip();
    // Buttons that are not flat have no hover state. A press held while not hovering does not
    // start one either, so hovering begins only after the release.
    if ((leftHeld_ && !Hovering) || !Flat) {
        return;
    }
    // The program counts as active while it has a dialog open; TrackAlways lifts this condition.
    bool appActive = !plat::ui::Dialog::openDialogs().empty();
    if (clientRect().contains(at) && (TrackAlways || appActive)) {
        if (!Hovering) {
            Hovering = 1;
            invalidate();
        }
    } else {
        EndHover();
    }
}

void COwnerDrawButton::mouseLeave() { EndHover(); }

void COwnerDrawButton::mouseDown(Point at) {
    CreateTip();
    leftHeld_ = true;
    Button::mouseDown(at);
}

void COwnerDrawButton::mouseUp(Point at) {
    leftHeld_ = false;
    Button::mouseUp(at);
}

void COwnerDrawButton::clicked() {
    setFocus();
    // A check box flips here and never opens a menu, even if one is set. The base class is called
    // last, so whoever it informs already finds the new state.
    if (CheckBoxStyle) {
        Checked = !Checked;
        invalidate();
    } else if (PopupMenu) {
        // Set while the menu is open, so that DrawItem shows the button pressed although the mouse
        // button is up.
        PopupTracking = 1;
        invalidate();
        // Each click works on a fresh copy, which is what the callback receives to change.
        plat::ui::Menu submenu = *PopupMenu;
        if (PopupCallback) {
            PopupCallback(submenu, PopupCallbackParam);
        }
        int chosen = 0;
        if (plat::ui::backend() && parent()) {
            Rect r = rect();
            // The menu opens at the lower left corner of the button; 0 means that nothing was
            // chosen, and it stays 0 without a backend or parent.
            chosen = plat::ui::backend()->trackPopupMenu(*parent(), submenu, {r.left, r.bottom});
        }
        PopupTracking = 0;
        invalidate();
        if (chosen != 0 && PopupTarget) {
            plat::ui::Dialog* target = PopupTarget;
            // The command is posted rather than run inside the click; the target and the chosen
            // number are captured by value because this call will have ended by then.
            target->postToSelf([target, chosen] { target->onCommand(chosen, 0); });
        }
    }
    Button::clicked();
}

// --- Painting

void COwnerDrawButton::paint(Painter& p) {
    p.setFont(font());
    DrawItem(p, clientRect(), pressed_, hasFocus(), !isEnabled());
}

void COwnerDrawButton::DrawItem(Painter& p, const Rect& item, bool selected, bool focus, bool disabled) {
    // A checked box looks pressed even when nobody holds it, and a menu button while its menu is
    // open. The steps below read these fields, so they are set first.
    Pressed = CheckBoxStyle ? (selected || Checked) : (selected || (PopupMenu && PopupTracking));
    Focused = focus;
    Disabled = disabled;
    Rect work = item;
    if (Transparent) {
        PaintParentBackground(p);
    } else {
        // May shrink the work rectangle by the black outline; the frame and the focus rectangle
        // then follow the smaller one.
        DrawBackground(p, work);
    }
    DrawFrame(p, work);
    std::string caption = text();
    Rect captionRect = item;
    // Image before caption: placing the image also narrows the rectangle left for the text.
    if (Icons[0].handle) {
        DrawIconImage(p, !caption.empty(), item, captionRect, Pressed, Disabled);
    } else if (Bitmaps[0].handle) {
        DrawBitmapImage(p, !caption.empty(), item, captionRect, Pressed, Disabled);
    }
    if (!caption.empty()) {
        DrawCaption(p, caption, item, captionRect, Pressed, Disabled);
    }
    if (Focused && (!Flat || FlatFocus)) {
        p.focusRect(work.inflate(-3));
    }
}

void COwnerDrawButton::PaintParentBackground(Painter& p) {
    // The capture happens before the button draws anything, so the picture holds what lies behind
    // it; later paints reuse it until it is reset.
    if (!Background) {
        Background = p.capture(clientRect());
    }
    p.bitmap(*Background, nullptr, {0, 0}, false);
}

int COwnerDrawButton::DrawBackground(Painter& p, Rect& r) {
    // A focused or default button that is not flat gets a black outline, and the rectangle shrinks
    // with it: 75 by 23 becomes 73 by 21, so the frame lands inside.
    if (!Flat && (Focused || DefaultButton)) {
        p.frame(r, plat::ui::rgb(0, 0, 0));
        r = r.inflate(-1);
    }
    // Hovering or pressed wins over focused, and focused over the normal colour; DrawCaption picks
    // its text colour in the same order.
    Color back = Hovering || Pressed ? StateColors[kBackIn] : Focused ? StateColors[kBackFocus] : StateColors[kBackOut];
    p.fill(r, back);
    return 0;
}

int COwnerDrawButton::DrawFrame(Painter& p, const Rect& r) {
    Color shadow = sysColor(SysColor::BtnShadow), highlight = sysColor(SysColor::BtnHighlight);
    // A raised button gets a plain shadow frame when pressed and a two-tone edge otherwise. A flat
    // one has a border only if FlatBorder is set, sunken when pressed and raised while hovering,
    // with the two colours swapped.
    if (Pressed && !Flat) {
        p.frame(r, shadow);
    } else if (Pressed && Flat && FlatBorder) {
        p.frame3d(r, shadow, highlight);
    } else if (!Pressed && !Flat) {
        auto polyline = [&p](Point a, Point b, Point c, Color color) {
            p.line(a, b, color);
            p.line(b, c, color);
        };
        polyline({r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top}, highlight);
        polyline({r.left + 1, r.bottom - 1}, {r.left + 1, r.top + 1}, {r.right, r.top + 1}, sysColor(SysColor::Light3D));
        polyline({r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top - 1},
                 sysColor(SysColor::DarkShadow3D));
        polyline({r.left + 1, r.bottom - 2}, {r.right - 2, r.bottom - 2}, {r.right - 2, r.top}, shadow);
    } else if (!Pressed && Flat && Hovering && FlatBorder) {
        p.frame3d(r, highlight, shadow);
    }
    return 0;
}

// Finds the image's place and takes its room from the caption rectangle. With a caption, left
// alignment, a 100 by 30 item, a 16 by 16 image and a margin of 4, the image goes to (4, 7) and
// the caption starts at 20.
COwnerDrawButton::Rect COwnerDrawButton::PlaceImage(bool hasCaption, const Rect& item, Rect& caption, bool pressed, int w, int h) const {
    Rect image = item;
    auto centreX = [&] { image.left += (item.width() - w) / 2; };
    auto centreY = [&] { image.top += (item.height() - h) / 2; };
    if (ImageAlign == kAlignOver) {
        // at the item's top-left corner
    } else if (!hasCaption) {
        centreX();
        centreY();
    } else if (ImageAlign == kAlignLeft) {
        image.left += ImageMarginX;
        caption.left += w + ImageMarginX;
        centreY();
    } else if (ImageAlign == kAlignAbove) {
        centreX();
        image.top = ImageMarginY;
        caption.top += h;
    } else {
        // The right edge must be set before the left, because width() depends on both. In the 100
        // wide example it becomes 100 - 16 - 4 = 80, where the image starts; with left set first
        // it would be 76.
        caption.right = caption.width() - w - ImageMarginX;
        caption.left = ImageMarginX;
        image.left = clientRect().width() - w - ImageMarginX;
        centreY();
    }
    // Check boxes do not shift, since for them pressed also means checked and the image would stay
    // displaced.
    if (pressed && !CheckBoxStyle) {
        image = image.offset(PressOffsetX, PressOffsetY);
    }
    return {image.left, image.top, image.left + w, image.top + h};
}

bool COwnerDrawButton::showsInImage(bool pressed) const {
    // A check box shows the "in" image only while it looks pressed; other buttons also show it
    // under the mouse.
    return CheckBoxStyle ? pressed : (pressed || Hovering);
}

int COwnerDrawButton::DrawIconImage(Painter& p, bool hasCaption, const Rect& item, Rect& caption, bool pressed,
                                    bool disabled) {
    const IconRecord& icon = showsInImage(pressed) || !Icons[1].handle ? Icons[0] : Icons[1];
    Rect at = PlaceImage(hasCaption, item, caption, pressed, icon.width, icon.height);
    p.icon(*icon.handle, {at.left, at.top}, disabled);
    return 0;
}

int COwnerDrawButton::DrawBitmapImage(Painter& p, bool hasCaption, const Rect& item, Rect& caption, bool pressed,
                                      bool disabled) {
    const BitmapRecord& bitmap = showsInImage(pressed) || !Bitmaps[1].handle ? Bitmaps[0] : Bitmaps[1];
    Rect at = PlaceImage(hasCaption, item, caption, pressed, bitmap.width, bitmap.height);
    if (disabled && GrayDisabledBitmap) {
        // Transparent pixels are left out of the copy and stay white, so the disabled picture is
        // drawn without a mask.
        plat::ui::Bitmap scratch(bitmap.width, bitmap.height, plat::ui::rgb(255, 255, 255));
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                if (!bitmap.mask.at(x, y)) {
                    scratch.at(x, y) = bitmap.handle->at(x, y);
                }
            }
        }
        p.bitmap(scratch, nullptr, {at.left, at.top}, true);
    } else {
        p.bitmap(*bitmap.handle, &bitmap.mask, {at.left, at.top}, false);
    }
    return 0;
}

int COwnerDrawButton::DrawCaption(Painter& p, const std::string& caption, const Rect&, Rect& captionRect, bool pressed,
                                  bool disabled) {
    using namespace plat::ui;
    // Moves the text by the same offset as the image, so both shift together under a press.
    if (pressed && !CheckBoxStyle) {
        captionRect = captionRect.offset(PressOffsetX, PressOffsetY);
    }
    const unsigned format = fmt::WordBreak | fmt::Center;
    // The text is measured with its line breaks and then centred as a block: 40 by 12 in a
    // rectangle of 80 by 30 moves by (20, 9).
    Rect measured = p.measure(caption, captionRect, format);
    Rect textRect = measured.offset((captionRect.width() - measured.width()) / 2,
                                    (captionRect.height() - measured.height()) / 2);
    if (disabled) {
        // The light copy, one pixel down and right, must come first; the shadow-coloured text over
        // it gives the engraved look of a disabled button.
        p.text(caption, textRect.offset(1, 1), format, sysColor(SysColor::BtnHighlight));
        p.text(caption, textRect, format, sysColor(SysColor::BtnShadow));
    } else {
        Color color = Hovering || pressed ? StateColors[kTextIn] : Focused ? StateColors[kTextFocus] : StateColors[kTextOut];
        p.text(caption, textRect, format, color);
    }
    return 0;
}
