/*
 * Gives each standard control its look and its answer to input. A handler changes the control's
 * members, calls invalidate so that the backend paints later, and tells the dialog through
 * notifyParent where the operator made a choice; setters called by the program change the same
 * members without that notification. The list box derives its scroll bars, thumbs and limits anew
 * from the lines, the style bits and extent_, which paint measures, so its horizontal geometry is
 * as fresh as the last paint. Painting goes from background to text to edges, later parts covering
 * earlier ones.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"
#include "platform/ui/system_colors.h"

namespace plat::ui {

namespace {

constexpr int kCheckSize = 13;

bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The cast matters where char is signed: tolower is undefined for negative values other
        // than EOF, which letters above 0x7F would give.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    // This check also keeps s[i] below in range; an empty prefix matches every string.
    if (prefix.size() > s.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

int sortedInsert(std::vector<std::string>& items, const std::string& s, bool sorted) {
    // With upper_bound a line equal but for case goes after those already there: adding "ALPHA" to
    // "Alpha", "beta" gives index 1. The order holds only if the earlier lines were sorted in as
    // well.
    auto at = sorted ? std::upper_bound(items.begin(), items.end(), s, lessNoCase) : items.end();
    return static_cast<int>(items.insert(at, s) - items.begin());
}

// The sunken two-pixel edge of edits and lists.
void sunkenEdge(Painter& p, const Rect& r) {
    p.frame3d(r, sysColor(SysColor::BtnShadow), sysColor(SysColor::BtnHighlight));
    p.frame3d(r.inflate(-1), sysColor(SysColor::DarkShadow3D), sysColor(SysColor::Light3D));
}

// Text of a disabled control: engraved, highlight under shadow.
void engravedText(Painter& p, const std::string& s, const Rect& r, unsigned format) {
    // The highlight copy goes first, one pixel down and right, so that the shadow copy lies over
    // it and stays readable.
    p.text(s, r.offset(1, 1), format, sysColor(SysColor::BtnHighlight));
    p.text(s, r, format, sysColor(SysColor::BtnShadow));
}

}  // namespace

// --- Button

void Button::click() {
    // Going through the two mouse handlers gives a programmed click the same focus change, checks
    // and notification as a real one. On a disabled button mouseDown leaves pressed_ false and
    // mouseUp then does nothing.
    Rect r = clientRect();
    Point centre{r.width() / 2, r.height() / 2};
    mouseDown(centre);
    mouseUp(centre);
}

void Button::paint(Painter& p) {
    Rect r = clientRect();
    p.setFont(font());
    p.fill(r, sysColor(SysColor::BtnFace));
    if (pressed_) {
        p.frame(r, sysColor(SysColor::DarkShadow3D));
        p.frame(r.inflate(-1), sysColor(SysColor::BtnShadow));
    } else {
        p.frame3d(r, sysColor(SysColor::BtnHighlight), sysColor(SysColor::DarkShadow3D));
        p.frame3d(r.inflate(-1), sysColor(SysColor::Light3D), sysColor(SysColor::BtnShadow));
    }
    // The caption moves one pixel down and right with the pressed face, which makes the button
    // seem to sink.
    Rect textRect = pressed_ ? r.offset(1, 1) : r;
    unsigned format = fmt::Center | fmt::VCenter | fmt::SingleLine;
    if (isEnabled()) {
        p.text(text(), textRect, format, sysColor(SysColor::BtnText));
    } else {
        engravedText(p, text(), textRect, format);
    }
    if (hasFocus()) {
        p.focusRect(r.inflate(-4));
    }
}

void Button::mouseDown(Point) {
    if (!isEnabled()) {
        return;
    }
    pressed_ = true;
    setFocus();
    invalidate();
}

void Button::mouseUp(Point at) {
    // A release counts only after a press on this button; one that began elsewhere, or was dropped
    // by disabling, ends here.
    if (!pressed_) {
        return;
    }
    // Cleared before clicked() runs, so a handler of the dialog already finds the button up.
    // Releasing outside the button gives up the press without a click.
    pressed_ = false;
    invalidate();
    if (clientRect().contains(at)) {
        clicked();
    }
}

void Button::clicked() { notifyParent(notify::Clicked); }

// --- CheckBox

int CheckBox::check() const {
    return loop().invoke([&] { return check_; });
}

void CheckBox::setCheck(int state) {
    loop().invoke([&] {
        check_ = state;
        invalidate();
    });
}

void CheckBox::clicked() {
    // Only the automatic style toggles itself; with other styles the mark stays until setCheck is
    // called. The new state is stored before the parent is told, so its handler reads the value
    // after the click. Any state but 0 toggles to 0.
    if ((style() & bs::TypeMask) == bs::AutoCheckBox) {
        check_ = check_ ? 0 : 1;
        invalidate();
    }
    Button::clicked();
}

void CheckBox::paint(Painter& p) {
    Rect r = clientRect();
    p.setFont(font());
    p.fill(r, sysColor(SysColor::BtnFace));
    bool textLeft = (style() & bs::LeftText) != 0;
    // Centres the box in the height: a control 21 pixels high puts it at (21 - 13) / 2 = 4. With
    // the left-text style the box moves to the right end.
    int boxTop = (r.height() - kCheckSize) / 2;
    int boxLeft = textLeft ? r.right - kCheckSize : 0;
    Rect box = Rect::fromSize(boxLeft, boxTop, kCheckSize, kCheckSize);
    p.fill(box, isEnabled() ? sysColor(SysColor::Window) : sysColor(SysColor::BtnFace));
    sunkenEdge(p, box);
    if (check_) {
        Color mark = isEnabled() ? sysColor(SysColor::WindowText) : sysColor(SysColor::GrayText);
        // Three copies of a two-stroke tick, each a pixel lower, make the mark thick. In a box at
        // 0,0 the first runs from 3,5 down to 5,7 and up to 10,2.
        for (int d = 0; d < 3; ++d) {
            p.line({box.left + 3, box.top + 5 + d}, {box.left + 5, box.top + 7 + d}, mark);
            p.line({box.left + 5, box.top + 7 + d}, {box.left + 10, box.top + 2 + d}, mark);
        }
    }
    // Three pixels stay free between box and caption, on whichever side the caption lies.
    Rect textRect = textLeft ? Rect{0, 0, box.left - 3, r.bottom} : Rect{box.right + 3, 0, r.right, r.bottom};
    unsigned format = fmt::Left | fmt::VCenter | fmt::SingleLine;
    if (isEnabled()) {
        p.text(text(), textRect, format, sysColor(SysColor::BtnText));
    } else {
        engravedText(p, text(), textRect, format);
    }
}

// --- Edit

void Edit::setLimit(size_t chars) { limit_ = chars; }

void Edit::paint(Painter& p) {
    Rect r = clientRect();
    p.setFont(font());
    // A read-only edit gets the grey background of a disabled one but keeps the normal text
    // colour, since the colour below depends on isEnabled alone.
    bool writable = isEnabled() && !(style() & es::ReadOnly);
    p.fill(r, writable ? sysColor(SysColor::Window) : sysColor(SysColor::BtnFace));
    sunkenEdge(p, r);
    // One asterisk stands for each byte of the text; the stored text itself is unchanged.
    std::string shown = (style() & es::Password) ? std::string(text().size(), '*') : text();
    Color color = isEnabled() ? sysColor(SysColor::WindowText) : sysColor(SysColor::GrayText);
    unsigned format = (style() & es::Multiline) ? fmt::Left | fmt::NoPrefix
                                                 : fmt::Left | fmt::VCenter | fmt::SingleLine | fmt::NoPrefix;
    p.text(shown, r.inflate(-3), format, color);
}

void Edit::mouseDown(Point) {
    if (isEnabled()) {
        setFocus();
    }
}

void Edit::keyChar(int ch) {
    if (!isEnabled() || (style() & es::ReadOnly)) {
        return;
    }
    std::string t = text();
    // Editing happens at the end of the text only: backspace takes the last byte, a character is
    // appended. Backspace also works when the limit is reached. With a limit of 3, "ab" still
    // takes a character and "abc" takes none.
    if (ch == vk::Back) {
        if (!t.empty()) {
            t.pop_back();
        }
    } else if (ch >= 0x20 && ch < 0x100 && (limit_ == 0 || t.size() < limit_)) {
        t += static_cast<char>(ch);
    }
    // Reached for ignored keys too; setText returns early on an equal text, so these cause no
    // repaint or trace.
    setText(t);
}

// --- ListBox

int ListBox::addString(const std::string& s) {
    return loop().invoke([&] {
        int index = sortedInsert(items_, s, (style() & lbs::Sort) != 0);
        invalidate();
        if (backend()) {
            backend()->lineAdded(*this, s);
        }
        return index;
    });
}

void ListBox::deleteString(int index) {
    loop().invoke([&] {
        if (index < 0 || index >= static_cast<int>(items_.size())) {
            return;
        }
        items_.erase(items_.begin() + index);
        if (selection_ == index) {
            selection_ = -1;
        } else if (selection_ > index) {
            --selection_;
        }
        // Keeps the top line within the list: with top_ 4 of 5 lines, one deletion gives 3. An
        // emptied list gives 0.
        top_ = std::min(top_, std::max(0, static_cast<int>(items_.size()) - 1));
        invalidate();
    });
}

void ListBox::resetContent() {
    loop().invoke([&] {
        items_.clear();
        selection_ = -1;
        top_ = 0;
        left_ = 0;
        invalidate();
    });
}

int ListBox::count() const {
    return loop().invoke([&] { return static_cast<int>(items_.size()); });
}

std::string ListBox::itemText(int index) const {
    return loop().invoke([&] {
        // An index out of range gives an empty string, which a caller can't tell from an empty
        // line.
        return index >= 0 && index < static_cast<int>(items_.size()) ? items_[index] : std::string();
    });
}

std::vector<std::string> ListBox::items() const {
    return loop().invoke([&] { return items_; });
}

int ListBox::findString(int after, const std::string& prefix) const {
    return loop().invoke([&] {
        int n = static_cast<int>(items_.size());
        // The search begins below `after` and comes to that line last: with 4 lines and after 1 it
        // visits 2, 3, 0, 1. An index out of range starts at the top. An empty list skips the
        // loop, so the division by n is not reached.
        int start = after < 0 || after >= n ? 0 : after + 1;
        for (int k = 0; k < n; ++k) {
            int i = (start + k) % n;
            if (startsWithNoCase(items_[i], prefix)) {
                return i;
            }
        }
        return -1;
    });
}

int ListBox::currentSelection() const {
    return loop().invoke([&] { return selection_; });
}

void ListBox::setCurrentSelection(int index) {
    loop().invoke([&] {
        // An index out of range clears the selection instead of failing.
        selection_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
        invalidate();
    });
}

int ListBox::topIndex() const { return top_; }

// The 4 stands for the two-pixel edges above and below: a height of 100 with a 16-pixel font fits
// 96 / 16 = 6 lines. The result is at least 1, and a font height of 0 does not divide by zero.
int ListBox::linesFitting(int height) const { return std::max(1, (height - 4) / std::max(1, font().height)); }

int ListBox::visibleLines() const {
    return linesFitting(clientRect().height() - (hScrollShown() ? kScrollWidth : 0));
}

// The horizontal bar shows while the widest line is wider than the space beside the vertical bar
// (taken as shown when the lines do not fit even without a horizontal bar).
bool ListBox::hScrollShown() const {
    if (!(style() & ws::HScroll)) {
        return false;
    }
    const Rect r = clientRect();
    // Asks linesFitting with the full height and not visibleLines, which calls hScrollShown itself
    // and would recurse without end.
    const bool vertical = (style() & ws::VScroll) && static_cast<int>(items_.size()) > linesFitting(r.height());
    // With a width of 200 and a widest line of 185, the line fits in 196 pixels, but a vertical
    // bar leaves 180 and so brings the horizontal bar.
    return extent_ > r.width() - 4 - (vertical ? kScrollWidth : 0);
}

// The vertical scroll bar shows while the list has more lines than it can show.
std::optional<Rect> ListBox::scrollBar() const {
    Rect r = clientRect();
    // visibleLines already allows for the horizontal bar, so a list that just fits can need the
    // vertical bar once the horizontal one takes its strip.
    if (!(style() & ws::VScroll) || static_cast<int>(items_.size()) <= visibleLines()) {
        return std::nullopt;
    }
    // The bar lies inside the two-pixel edge and ends above the horizontal bar, leaving the corner
    // free.
    return Rect{r.right - 2 - kScrollWidth, 2, r.right - 2, r.bottom - 2 - (hScrollShown() ? kScrollWidth : 0)};
}

std::optional<Rect> ListBox::hScrollBar() const {
    if (!hScrollShown()) {
        return std::nullopt;
    }
    const Rect r = clientRect();
    const auto vertical = scrollBar();
    // Runs up to the vertical bar when there is one, so the two never overlap.
    return Rect{2, r.bottom - 2 - kScrollWidth, vertical ? vertical->left : r.right - 2, r.bottom - 2};
}

Rect ListBox::scrollThumb(const Rect& bar) const {
    // The thumb moves between the two arrow boxes and is as long, in proportion, as the part of
    // the list in view, but at least 8 pixels. With a bar of 100, 20 lines and 5 in view the track
    // is 68 and the thumb 17; at the last top line, 15, it is offset by 51 and so ends exactly at
    // the track's end.
    Rect track{bar.left, bar.top + kScrollWidth, bar.right, bar.bottom - kScrollWidth};
    int lines = static_cast<int>(items_.size());
    int maxTop = std::max(1, lines - visibleLines());
    int height = std::max(8, track.height() * visibleLines() / std::max(1, lines));
    int top = track.top + (track.height() - height) * top_ / maxTop;
    return {track.left, top, track.right, top + height};
}

Rect ListBox::hScrollThumb(const Rect& bar) const {
    Rect track{bar.left + kScrollWidth, bar.top, bar.right - kScrollWidth, bar.bottom};
    // The same proportion in pixels: the bar's width stands for the visible part of extent_. Both
    // divisors are kept at 1 or more for a list not yet painted.
    int width = std::max(8, track.width() * bar.width() / std::max(1, extent_));
    int left = track.left + (track.width() - width) * left_ / std::max(1, maxLeft());
    return {left, track.top, left + width, track.bottom};
}

int ListBox::maxLeft() const {
    const auto vertical = scrollBar();
    // The width in which text shows, between the left edge and the vertical bar or right edge. A
    // list 200 wide with a vertical bar shows 180 pixels, so a widest line of 230 can scroll by
    // 50.
    const int shown = (vertical ? vertical->left : clientRect().right - 2) - 2;
    return std::max(0, extent_ - shown);
}

void ListBox::scrollHorizontally(int pixels) {
    // Clamping lets callers pass a whole page without checking how far the list can still move.
    left_ = std::clamp(left_ + pixels, 0, maxLeft());
    invalidate();
}

void ListBox::paintScrollBar(Painter& p, const Rect& bar) {
    p.fill(bar, sysColor(SysColor::Light3D));
    Rect up{bar.left, bar.top, bar.right, bar.top + kScrollWidth};
    Rect down{bar.left, bar.bottom - kScrollWidth, bar.right, bar.bottom};
    for (const Rect& box : {up, down, scrollThumb(bar)}) {
        p.fill(box, sysColor(SysColor::BtnFace));
        p.frame3d(box, sysColor(SysColor::BtnHighlight), sysColor(SysColor::DarkShadow3D));
    }
    int cx = bar.left + kScrollWidth / 2;
    // Each arrow is four lines that widen by a pixel on either side. The upper grows downwards and
    // so points up; the lower grows upwards and points down.
    for (int d = 0; d < 4; ++d) {
        p.line({cx - d, up.top + 6 + d}, {cx + d + 1, up.top + 6 + d}, sysColor(SysColor::BtnText));
        p.line({cx - d, down.bottom - 6 - d}, {cx + d + 1, down.bottom - 6 - d}, sysColor(SysColor::BtnText));
    }
}

void ListBox::paintHScrollBar(Painter& p, const Rect& bar) {
    p.fill(bar, sysColor(SysColor::Light3D));
    Rect left{bar.left, bar.top, bar.left + kScrollWidth, bar.bottom};
    Rect right{bar.right - kScrollWidth, bar.top, bar.right, bar.bottom};
    for (const Rect& box : {left, right, hScrollThumb(bar)}) {
        p.fill(box, sysColor(SysColor::BtnFace));
        p.frame3d(box, sysColor(SysColor::BtnHighlight), sysColor(SysColor::DarkShadow3D));
    }
    int cy = bar.top + kScrollWidth / 2;
    // The same arrows turned: the left one widens to the right, the right one to the left.
    for (int d = 0; d < 4; ++d) {
        p.line({left.left + 6 + d, cy - d}, {left.left + 6 + d, cy + d + 1}, sysColor(SysColor::BtnText));
        p.line({right.right - 6 - d, cy - d}, {right.right - 6 - d, cy + d + 1}, sysColor(SysColor::BtnText));
    }
}

void ListBox::paint(Painter& p) {
    Rect r = clientRect();
    p.setFont(font());
    // Measured before anything else, since maxLeft and both bars below depend on extent_, and
    // after setFont, since the widths depend on the font. A longer line added to the list
    // therefore brings the horizontal bar at the next paint.
    extent_ = 0;
    for (const std::string& item : items_) {
        extent_ = std::max(extent_, p.textWidth(item) + 4);
    }
    // The widest line may have gone or the list may have grown since the last scroll, so the old
    // offset is brought back into range.
    left_ = std::clamp(left_, 0, maxLeft());
    p.fill(r, sysColor(SysColor::Window));
    auto bar = scrollBar();
    auto hbar = hScrollBar();
    int right = bar ? bar->left : r.right - 2;
    int bottom = hbar ? hbar->top : r.bottom - 2;
    int lineHeight = p.lineHeight();
    int y = 2;
    // The last line may start above bottom and run past it; the edge and the bars drawn later
    // cover what sticks out.
    for (int i = top_; i < static_cast<int>(items_.size()) && y < bottom; ++i, y += lineHeight) {
        Rect lineRect{2, y, right, y + lineHeight};
        Color color = isEnabled() ? sysColor(SysColor::WindowText) : sysColor(SysColor::GrayText);
        if (i == selection_) {
            p.fill(lineRect, sysColor(SysColor::Highlight));
            color = sysColor(SysColor::HighlightText);
        }
        // Shifted left by the scroll offset, while the right side reaches far enough for the
        // widest line. The selection bar keeps to lineRect and does not scroll sideways.
        Rect textRect{lineRect.left + 1 - left_, lineRect.top, std::max(right, lineRect.left + extent_), lineRect.bottom};
        p.text(items_[i], textRect, fmt::Left | fmt::SingleLine | fmt::NoPrefix, color);
    }
    // what a line scrolled to the left drew over the edge, or a long line under the bars, goes
    // under them
    sunkenEdge(p, r);
    if (bar) {
        paintScrollBar(p, *bar);
    }
    if (hbar) {
        paintHScrollBar(p, *hbar);
        if (bar) {
            // With both bars shown, neither covers the square where they would meet, and line text
            // may have run into it.
            p.fill({bar->left, hbar->top, bar->right, hbar->bottom}, sysColor(SysColor::BtnFace));
        }
    }
}

void ListBox::mouseDown(Point at) {
    if (!isEnabled()) {
        return;
    }
    // The bars are tested before the lines because they lie inside the client rectangle. A click
    // on a bar ends here even on the thumb, where it moves nothing, so it never selects the line
    // behind.
    if (auto bar = scrollBar(); bar && bar->contains(at)) {
        Rect thumb = scrollThumb(*bar);
        int page = visibleLines();
        // The arrow boxes are tested first, then the track on either side of the thumb, which
        // moves by a full view of lines.
        if (at.y < bar->top + kScrollWidth) {
            wheel(-1);
        } else if (at.y >= bar->bottom - kScrollWidth) {
            wheel(1);
        } else if (at.y < thumb.top) {
            wheel(-page);
        } else if (at.y >= thumb.bottom) {
            wheel(page);
        }
        return;
    }
    if (auto bar = hScrollBar(); bar && bar->contains(at)) {
        Rect thumb = hScrollThumb(*bar);
        if (at.x < bar->left + kScrollWidth) {
            scrollHorizontally(-kScrollStep);
        } else if (at.x >= bar->right - kScrollWidth) {
            scrollHorizontally(kScrollStep);
        } else if (at.x < thumb.left) {
            scrollHorizontally(-bar->width());
        } else if (at.x >= thumb.right) {
            scrollHorizontally(bar->width());
        }
        return;
    }
    // The 2 is the upper edge: with top_ 10 and a 16-pixel font, a click at y 37 gives 10 + 35 /
    // 16 = 12. A click below the last line keeps the selection and sends nothing, while one on the
    // line already selected notifies again.
    int index = top_ + (at.y - 2) / std::max(1, font().height);
    if (index >= 0 && index < static_cast<int>(items_.size())) {
        selection_ = index;
        invalidate();
        notifyParent(notify::SelChange);
    }
}

void ListBox::wheel(int lines) {
    int maxTop = std::max(0, static_cast<int>(items_.size()) - visibleLines());
    top_ = std::clamp(top_ + lines, 0, maxTop);
    invalidate();
}

// --- ComboBox

int ComboBox::addString(const std::string& s) {
    return loop().invoke([&] {
        int index = sortedInsert(items_, s, (style() & cbs::Sort) != 0);
        // A line sorted in at or before the selected one pushes it down, so the index follows:
        // selection 2 becomes 3 after an insertion at 1. No selection, -1, is below every index
        // and stays.
        if (selection_ >= index) {
            ++selection_;
        }
        invalidate();
        return index;
    });
}

void ComboBox::resetContent() {
    loop().invoke([&] {
        items_.clear();
        selection_ = -1;
        // The shown text is a copy of the selected item, so it has to be cleared along with the
        // items.
        Control::setText({});
    });
}

int ComboBox::count() const {
    return loop().invoke([&] { return static_cast<int>(items_.size()); });
}

std::string ComboBox::itemText(int index) const {
    return loop().invoke([&] {
        return index >= 0 && index < static_cast<int>(items_.size()) ? items_[index] : std::string();
    });
}

int ComboBox::currentSelection() const {
    return loop().invoke([&] { return selection_; });
}

void ComboBox::setCurrentSelection(int index) {
    loop().invoke([&] {
        selection_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
        // paint draws text() and not the item, so the text must change together with the
        // selection.
        Control::setText(selection_ < 0 ? std::string() : items_[selection_]);
        invalidate();
    });
}

void ComboBox::choose(int index) {
    // Selects first, so that the dialog's handler already reads the new selection and text.
    setCurrentSelection(index);
    notifyParent(notify::SelChange);
}

Rect ComboBox::shownRect() const {
    Rect r = rect();
    // The control's own rectangle may be taller than the closed box, which takes the font's height
    // and 8 pixels: 24 for a 16-pixel font. A rectangle lower than that is kept.
    r.bottom = std::min(r.bottom, r.top + font().height + 8);
    return r;
}

void ComboBox::paint(Painter& p) {
    Rect r{0, 0, shownRect().width(), shownRect().height()};
    p.setFont(font());
    p.fill(r, isEnabled() ? sysColor(SysColor::Window) : sysColor(SysColor::BtnFace));
    sunkenEdge(p, r);
    // The arrow button is a square inside the edge: a box 24 high gets one of 20 by 20.
    int arrowWidth = r.height() - 4;
    Rect arrow{r.right - 2 - arrowWidth, 2, r.right - 2, r.bottom - 2};
    p.fill(arrow, sysColor(SysColor::BtnFace));
    p.frame3d(arrow, sysColor(SysColor::BtnHighlight), sysColor(SysColor::DarkShadow3D));
    Point tip{arrow.left + arrow.width() / 2, arrow.top + arrow.height() / 2 + 2};
    // The lines widen upwards from the tip, so the arrow points down.
    for (int d = 0; d < 4; ++d) {
        p.line({tip.x - d, tip.y - d}, {tip.x + d + 1, tip.y - d}, sysColor(SysColor::BtnText));
    }
    Color color = isEnabled() ? sysColor(SysColor::WindowText) : sysColor(SysColor::GrayText);
    p.text(text(), Rect{4, 2, arrow.left - 1, r.bottom - 2}, fmt::Left | fmt::VCenter | fmt::SingleLine | fmt::NoPrefix,
           color);
}

void ComboBox::mouseDown(Point) {
    if (!isEnabled() || !backend() || !parent() || items_.empty()) {
        return;
    }
    std::vector<MenuItem> menu;
    for (size_t i = 0; i < items_.size(); ++i) {
        // Commands are the item index plus one, because trackPopupMenu returns 0 when nothing was
        // chosen; the first item is command 1 and goes to choose as 0.
        menu.push_back({static_cast<int>(i) + 1, items_[i]});
    }
    // The menu opens at the lower left of the closed box, in the dialog's coordinates, which rect
    // and shownRect already use.
    int chosen = backend()->trackPopupMenu(*parent(), menu, {rect().left, shownRect().bottom});
    if (chosen > 0) {
        choose(chosen - 1);
    }
}

// --- StaticText

void StaticText::setIcon(Icon icon) {
    loop().invoke([&] {
        icon_ = std::move(icon);
        invalidate();
    });
}

Icon StaticText::icon() const { return icon_; }

unsigned staticTextFormat(uint32_t style) {
    unsigned format = (style & ss::NoPrefix) ? fmt::NoPrefix : 0;
    // Only the no-wrap style leaves out the word break. Types without a case of their own, plain
    // left text among them, are set left and wrapped.
    switch (style & ss::TypeMask) {
    case ss::Center: return format | fmt::Center | fmt::WordBreak;
    case ss::Right: return format | fmt::Right | fmt::WordBreak;
    case ss::LeftNoWordWrap: return format | fmt::Left;
    default: return format | fmt::Left | fmt::WordBreak;
    }
}

void StaticText::paint(Painter& p) {
    Rect r = clientRect();
    p.setFont(font());
    // An icon static returns before the text code, so its text is not drawn even while no icon is
    // set.
    if ((style() & ss::TypeMask) == ss::Icon) {
        if (icon_) {
            p.icon(*icon_, {0, 0}, !isEnabled());
        }
        return;
    }
    unsigned format = staticTextFormat(style());
    if (isEnabled()) {
        p.text(text(), r, format, sysColor(SysColor::WindowText));
    } else {
        engravedText(p, text(), r, format);
    }
}

void StaticText::mouseDown(Point) {
    // A static reports clicks only when its style asks for them, and on the press, where a button
    // waits for the release.
    if (isEnabled() && (style() & ss::Notify)) {
        notifyParent(notify::Clicked);
    }
}

// --- GroupBox

void GroupBox::paint(Painter& p) {
    Rect r = clientRect();
    p.setFont(font());
    // The frame's top runs through the middle of the caption line: with a line height of 16 it
    // starts at 8.
    int half = p.lineHeight() / 2;
    Rect edge{0, half, r.right, r.bottom};
    p.frame3d(edge, sysColor(SysColor::BtnShadow), sysColor(SysColor::BtnHighlight));
    // The inner frame has the two colours swapped, which makes the pair look like an engraved
    // groove.
    p.frame3d(edge.inflate(-1), sysColor(SysColor::BtnHighlight), sysColor(SysColor::BtnShadow));
    if (!text().empty()) {
        Rect caption = p.measure(text(), Rect{8, 0, r.right - 8, p.lineHeight()}, fmt::SingleLine);
        // The background is wiped two pixels beyond the caption on both sides, to break the frame
        // there: a caption measured from 8 to 50 clears 6 to 52. The text has to be drawn after
        // this.
        caption.right += 4;
        p.fill(caption.offset(-2, 0), sysColor(SysColor::BtnFace));
        p.text(text(), Rect{8, 0, r.right - 8, p.lineHeight()}, fmt::Left | fmt::SingleLine,
               isEnabled() ? sysColor(SysColor::WindowText) : sysColor(SysColor::GrayText));
    }
}

}  // namespace plat::ui
