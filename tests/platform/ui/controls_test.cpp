/*
 * Drives list boxes, combo boxes and edit fields directly, without running a dialog, and checks
 * their state and what they paint. A small dialog owns the controls; tests feed them mouse and key
 * calls, then read them back or paint them into a recorder whose text operations can be inspected.
 * Other tests cover text layout and the conversion from dialog units to pixels, on which the
 * expected positions rest.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless/driver.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

namespace {

// Holds the controls as members, so they exist before the constructor body adds them. A test can
// reach them by member or by id, and selChanges counts the choices reported by the combo box.
class Window : public ui::Dialog {
public:
    Window() : Dialog({"W", "Times New Roman", 8, {0, 0, 300, 200}}) {
        add(list, 1006, {10, 10, 100, 80});
        add(combo, 1008, {120, 10, 100, 93}, {}, ui::cbs::DropDownList | ui::cbs::Sort);
        add(slot, 1009, {10, 100, 99, 55}, {}, ui::es::Multiline | ui::ws::Disabled);
        add(password, 1068, {120, 100, 76, 12}, {}, ui::es::Password);
        onNotify(1008, ui::notify::SelChange, [this] { ++selChanges; });
    }
    ui::ListBox list;
    ui::ComboBox combo;
    ui::Edit slot, password;
    int selChanges = 0;
};

}  // namespace

using ControlsTest = UiTest;

TEST_F(ControlsTest, ListBoxFindsLinesByPrefixIgnoringCaseAndGoingRound) {
    Window w;
    for (const char* s : {"Drive E: PASS", "drive F: FAIL", "Total Device : 2", "DRIVE G: PASS"}) {
        w.list.addString(s);
    }
    EXPECT_EQ(w.list.findString(-1, "drive"), 0);
    EXPECT_EQ(w.list.findString(0, "drive"), 1);
    EXPECT_EQ(w.list.findString(3, "drive"), 0);
    EXPECT_EQ(w.list.findString(-1, "total"), 2);
    EXPECT_EQ(w.list.findString(-1, "none"), -1);
    // Later lines move up by one after a deletion.
    w.list.deleteString(1);
    EXPECT_EQ(w.list.items(), (std::vector<std::string>{"Drive E: PASS", "Total Device : 2", "DRIVE G: PASS"}));
}

// Order ignores case: a plain byte comparison would put "C.ini" first. Setting the selection from
// code stays silent, while a choice made through the popup notifies once.
TEST_F(ControlsTest, SortedDropDownListKeepsItsEntriesInOrderAndTheChoiceNotifies) {
    Window w;
    for (const char* s : {"b.ini", "C.ini", "a.ini"}) {
        w.combo.addString(s);
    }
    EXPECT_EQ(w.combo.itemText(0), "a.ini");
    EXPECT_EQ(w.combo.itemText(1), "b.ini");
    EXPECT_EQ(w.combo.itemText(2), "C.ini");
    w.combo.setCurrentSelection(0);
    EXPECT_EQ(w.combo.text(), "a.ini");
    EXPECT_EQ(w.selChanges, 0);
    // The answer is set up before the click, because the popup is opened and answered inside
    // mouseDown. Command 3 stands for entry 2, "C.ini".
    backend_.chooseNextPopup(3);  // menu commands are 1 + the entry
    w.combo.mouseDown({5, 5});
    EXPECT_EQ(w.combo.currentSelection(), 2);
    EXPECT_EQ(w.selChanges, 1);
}

TEST_F(ControlsTest, TypingRespectsTheEditLimitAndPasswordsPaintAsStars) {
    Window w;
    w.password.setLimit(16);
    w.item(1068)->setFocus();
    // Nineteen characters are typed against a limit of 16, so "XYZ" is dropped and the earlier
    // text stays.
    for (char c : std::string("0123456789abcdefXYZ")) {
        w.password.keyChar(c);
    }
    EXPECT_EQ(w.password.text(), "0123456789abcdef");
    // The stars exist in the painting only; text() still returns what was typed.
    auto texts = hl::paint(w.password).opsOf(ui::PaintOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, std::string(16, '*'));
}

// Setting the same text twice traces once, and a line break prints as " / ". The password field
// has no trace name, so its text stays out of the trace.
TEST_F(ControlsTest, TracingPrintsTextChangesAndAddedLinesOfTracedControlsOnly) {
    Window w;
    w.slot.setTraceName("slot 01");
    w.list.setTraceName("info");
    w.slot.setText("Testing...\r\nE:");
    w.slot.setText("Testing...\r\nE:");
    w.list.addString("Drive E");
    w.password.setText("secret");
    EXPECT_EQ(trace_.str(), "slot 01: Testing... / E:\ninfo: Drive E\n");
}

TEST(TextLayout, DrawTextWrapsAtBlanksAndAlignsEachLine) {
    ui::RecordingPainter p;
    ui::Font f;
    f.height = 10;  // 5 pixels a character
    p.setFont(f);
    // "Get Info." takes 45 pixels and breaks at the blank into 15 and 25. Centring the wider line
    // in 30 leaves (30 - 25) / 2 = 2 on the left, so the used area runs from 2 to 27, two lines
    // high.
    ui::Rect used = p.text("Get Info.", {0, 0, 30, 40}, ui::fmt::Center | ui::fmt::WordBreak, 0);
    EXPECT_EQ(used, (ui::Rect{2, 0, 27, 20}));
    EXPECT_EQ(p.measure("Get Info.", {4, 6, 34, 40}, ui::fmt::WordBreak), (ui::Rect{4, 6, 29, 26}));
    // The line end at the close of the text opens a third, empty line, hence a height of 30.
    EXPECT_EQ(p.measure("a\r\nbb\r\n", {0, 0, 100, 100}, 0), (ui::Rect{0, 0, 10, 30}));
    // The ampersand marks a shortcut letter and takes no width: 5 x 5 = 25. With NoPrefix it
    // counts as a character, giving 30.
    EXPECT_EQ(p.measure("&About", {0, 0, 100, 100}, ui::fmt::SingleLine), (ui::Rect{0, 0, 25, 10}));
    EXPECT_EQ(p.measure("&About", {0, 0, 100, 100}, ui::fmt::SingleLine | ui::fmt::NoPrefix), (ui::Rect{0, 0, 30, 10}));
}

TEST(DialogUnits, BaseUnitsFollowTheDialogFont) {
    EXPECT_EQ(ui::baseUnitsOf("Times New Roman", 8).x, 5);
    EXPECT_EQ(ui::baseUnitsOf("Times New Roman", 8).y, 13);
    EXPECT_EQ(ui::baseUnitsOf("System", 10).x, 7);
    EXPECT_EQ(ui::baseUnitsOf("System", 10).y, 16);
    // The input is left, top, width and height; the result is left, top, right and bottom. Units
    // divide by 4 across and by 8 down, and the far edge is converted as a whole: (45 + 55) x 13 /
    // 8 = 162.5 gives 163, while adding a rounded height of 89 to 73 would give 162.
    EXPECT_EQ(ui::toPixels({21, 45, 99, 55}, {5, 13}), (ui::Rect{26, 73, 150, 163}));
}

// With WS_HSCROLL a line wider than the list gets a horizontal bar that brings its end into view;
// without the style, or while every line fits, there is none.
TEST_F(ControlsTest, AListWithALineWiderThanItselfGetsAHorizontalScrollBar) {
    const std::string wide(200, 'R');
    struct Case {
        const char* title;
        uint32_t style;
        std::string line;
        bool bar;
    };
    for (const Case& c : {Case{"wide line", ui::ws::HScroll, wide, true}, Case{"no style", 0, wide, false},
                          Case{"short line", ui::ws::HScroll, "Drive: D, E,", false}}) {
        SCOPED_TRACE(c.title);
        Window w;
        // The first argument lists style bits to take away, the second those to add.
        w.list.modifyStyle(0, c.style);
        w.list.addString(c.line);
        hl::paint(w.list);  // the widest line is measured as the list paints
        ASSERT_EQ(w.list.hScrollBar().has_value(), c.bar);
        // Without a bar there is nothing to click, and reading the empty optional below would be
        // invalid.
        if (!c.bar) continue;
        const ui::Rect bar = *w.list.hScrollBar();
        EXPECT_EQ(bar.height(), 16);
        EXPECT_EQ(bar.bottom, w.list.clientRect().bottom - 2);
        auto middleOf = [&](int x) { return ui::Point{x, bar.top + bar.height() / 2}; };
        w.list.mouseDown(middleOf(bar.right - 2));  // right arrow
        EXPECT_EQ(w.list.leftOffset(), 8);
        const int before = hl::paint(w.list).opsOf(ui::PaintOp::Text).at(0).rect.left;
        // The thumb is looked up at the moment of the click, since it moves with the offset. A
        // click on the track scrolls by the width of the bar.
        w.list.mouseDown(middleOf(w.list.hScrollThumb(bar).right + 1));  // the track right of the thumb
        EXPECT_EQ(w.list.leftOffset(), 8 + bar.width());
        EXPECT_EQ(hl::paint(w.list).opsOf(ui::PaintOp::Text).at(0).rect.left, before - bar.width());
        for (int i = 0; i < 200; ++i) w.list.mouseDown(middleOf(bar.right - 2));
        const int end = w.list.leftOffset();  // the end of the line shows, and no further
        const int textWidth = ui::RecordingPainter().textWidth(wide) + 4;
        // The offset stops where the end of the text, with 4 pixels added, meets the visible edge
        // 2 pixels short of the bar's right side.
        EXPECT_EQ(end, textWidth - (bar.right - 2));
        w.list.mouseDown(middleOf(bar.left + 2));  // left arrow
        EXPECT_EQ(w.list.leftOffset(), end - 8);
        w.list.resetContent();
        EXPECT_EQ(w.list.leftOffset(), 0);
    }
}

// With 5 visible lines there are 15 in the list, and the top index goes 1, 6, 10, 10, 9: a step, a
// page, a page cut short at 15 - 5, a step without effect and a step back.
TEST_F(ControlsTest, AListWithMoreLinesThanItShowsGetsAScrollBarThatPagesAndSteps) {
    Window w;
    w.list.modifyStyle(0, ui::ws::VScroll);
    int shown = w.list.visibleLines();
    for (int i = 0; i < shown; ++i) {
        w.list.addString("line " + std::to_string(i));
    }
    // An exact fit needs no bar; it takes one line more.
    EXPECT_FALSE(w.list.scrollBar());
    for (int i = shown; i < 3 * shown; ++i) {
        w.list.addString("line " + std::to_string(i));
    }
    auto bar = w.list.scrollBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->width(), 16);
    auto middleOf = [](const ui::Rect& r, int y) { return ui::Point{r.left + r.width() / 2, y}; };
    w.list.mouseDown(middleOf(*bar, bar->bottom - 2));  // down arrow
    EXPECT_EQ(w.list.topIndex(), 1);
    w.list.mouseDown(middleOf(*bar, w.list.scrollThumb(*bar).bottom + 1));  // the track below the thumb
    EXPECT_EQ(w.list.topIndex(), 1 + shown);
    w.list.mouseDown(middleOf(*bar, w.list.scrollThumb(*bar).bottom + 1));
    w.list.mouseDown(middleOf(*bar, bar->bottom - 2));
    EXPECT_EQ(w.list.topIndex(), 2 * shown);  // no further than the last page
    w.list.mouseDown(middleOf(*bar, bar->top + 2));  // up arrow
    EXPECT_EQ(w.list.topIndex(), 2 * shown - 1);
    // Clicks on the bar must not select the line beside it.
    EXPECT_EQ(w.list.currentSelection(), -1);
    auto first = hl::paint(w.list).opsOf(ui::PaintOp::Text).at(0);
    EXPECT_EQ(first.text, "line " + std::to_string(2 * shown - 1));
    // Lines are cut at the bar and do not run beneath it, with one pixel of tolerance.
    EXPECT_LE(first.rect.right, bar->left + 1);
}
