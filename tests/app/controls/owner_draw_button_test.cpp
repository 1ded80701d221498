/*
 * These tests drive COwnerDrawButton without a real screen: they set its state, let it paint into
 * a recorder and compare the drawing operations with exact pixels and colours. Drawing helpers
 * such as DrawFrame and PlaceImage are also called directly, with Hovering and Pressed set by
 * hand. Behaviour that needs mouse input runs inside a modal loop: a posted lambda does the input
 * and the checks, then ends the dialog so that doModal can return. Icons, menus and cursors come
 * from process-wide loader hooks, which have to be removed again after use.
 */
#include "app/controls/owner_draw_button.h"

#include "platform/ui/dialog.h"
#include "platform/ui/headless/driver.h"
#include "platform/ui/system_colors.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;
using ui::PaintOp;
using ui::Rect;
using ui::SysColor;
using ui::sysColor;

namespace {

constexpr int kButton = 1004;
constexpr int kCheckButton = 1005;
constexpr int kNext = 1007;

class ButtonWindow : public ui::Dialog {
public:
    ButtonWindow() : Dialog({"W", "Times New Roman", 8, {0, 0, 300, 200}}) {
        add(button, kButton, {0, 0, 60, 37}, "Start", ui::ws::TabStop);  // 75 x 60 pixels
        add(check, kCheckButton, {80, 0, 60, 37}, "QC", ui::bs::AutoCheckBox);
        add(next, kNext, {160, 0, 60, 37}, "Report", ui::ws::TabStop);
        // Clicks on the third button are not recorded; it is there to receive the focus when the
        // first one is disabled.
        for (int id : {kButton, kCheckButton}) {
            onClicked(id, [this, id] { clicks.push_back(id); });
        }
    }
    COwnerDrawButton button, check, next;
    std::vector<int> clicks;
};

class OwnerDrawButtonTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Only two icon ids exist, one 32 x 32 and one 16 x 16, whatever size is asked for. Any
        // other id gives an empty icon, which is how the tests provoke a failed load.
        ui::installIconLoader([](int id, int, int) -> ui::Icon {
            switch (id) {
            case 130: return ui::makePlainIcon(130, 32, 32, ui::rgb(0, 128, 255));
            case 133: return ui::makePlainIcon(133, 16, 16, ui::rgb(0, 128, 255));
            default: return {};
            }
        });
    }
    void TearDown() override {
        // The loaders are global, so one left installed would reach into the next test. The menu
        // loader is cleared here as well, although a single test installs it.
        ui::installIconLoader(nullptr);
        ui::installMenuLoader(nullptr);
        UiTest::TearDown();
    }
    // Paints the button anew on each call, so the result reflects the state at that moment and not
    // an earlier paint.
    static std::vector<PaintOp> ops(COwnerDrawButton& b, PaintOp::Kind kind) { return hl::paint(b).opsOf(kind); }
    ButtonWindow w;
};

}  // namespace

TEST_F(OwnerDrawButtonTest, AButtonWithoutImageOrCaptionPaintsBackgroundAndFrameOnly) {
    w.button.setText("");
    w.button.SetFlatLook(0, 0);
    auto painted = hl::paint(w.button).ops();
    ASSERT_EQ(painted.size(), 9u);  // the fill and the four two-segment lines of the 3-D frame
    EXPECT_EQ(painted[0].kind, PaintOp::Fill);
    EXPECT_EQ(painted[0].rect, (Rect{0, 0, 75, 60}));
    for (size_t i = 1; i < painted.size(); ++i) {
        EXPECT_EQ(painted[i].kind, PaintOp::Line);
    }
}

TEST_F(OwnerDrawButtonTest, FrameFollowsFlatLookHoverPressAndFlatBorder) {
    struct Case {
        int flat, hovering, pressed, flatBorder;
        const char* frame;  // "none", "raised", "sunken", "shadow", "lines"
    };
    // A flat button shows a frame only while it is hovered or pressed, and then only with its flat
    // border switched on. A button that is not flat has a frame in both of its rows: 3-D lines at
    // rest, a single shadow frame when pressed.
    const Case cases[] = {
        {1, 0, 0, 1, "none"},  {1, 1, 0, 1, "raised"}, {1, 0, 1, 1, "sunken"}, {1, 1, 0, 0, "none"},
        {1, 0, 1, 0, "none"},  {0, 0, 0, 1, "lines"},  {0, 0, 1, 1, "shadow"},
    };
    for (const Case& c : cases) {
        w.button.setText("");
        w.button.SetFlatLook(c.flat, 0);
        w.button.SetFlatBorder(c.flatBorder, 0);
        w.button.Hovering = c.hovering;
        w.button.Pressed = c.pressed;
        ui::RecordingPainter p;
        Rect r{0, 0, 75, 60};
        // Calling DrawFrame on an empty recorder leaves out the background fill, so operation 0 is
        // already part of the frame and its colour can be tested.
        w.button.DrawFrame(p, r);
        std::string seen = "none";
        if (!p.opsOf(PaintOp::Line).empty()) {
            seen = "lines";
        } else if (!p.opsOf(PaintOp::Frame).empty()) {
            EXPECT_EQ(p.ops()[0].color, sysColor(SysColor::BtnShadow));
            seen = "shadow";
        } else if (!p.opsOf(PaintOp::Frame3d).empty()) {
            // Raised and sunken edges use the same operation and differ in their first colour:
            // highlight first means raised.
            bool raised = p.ops()[0].color == sysColor(SysColor::BtnHighlight);
            seen = raised ? "raised" : "sunken";
        }
        EXPECT_EQ(seen, c.frame) << c.flat << c.hovering << c.pressed << c.flatBorder;
    }
}

TEST_F(OwnerDrawButtonTest, ThreeDFrameLinesEndBeforeTheirEndPoints) {
    w.button.SetFlatLook(0, 0);
    ui::RecordingPainter p;
    w.button.DrawFrame(p, {0, 0, 75, 60});
    auto lines = p.opsOf(PaintOp::Line);
    ASSERT_EQ(lines.size(), 8u);
    // A line excludes its end point. The first segment runs up the left edge from row 59 and stops
    // short of (0, 0), where the second one starts. That one ends at x = 75 so that column 74, the
    // last one, is still drawn.
    EXPECT_EQ(lines[0].from, (ui::Point{0, 59}));
    EXPECT_EQ(lines[0].to, (ui::Point{0, 0}));
    EXPECT_EQ(lines[1].to, (ui::Point{75, 0}));
    EXPECT_EQ(lines[0].color, sysColor(SysColor::BtnHighlight));
    EXPECT_EQ(lines[4].color, sysColor(SysColor::DarkShadow3D));
    // Going up column 74, the line ends at row -1 so that row 0 is included. The inner line in
    // column 73 ends at row 0 and so stops at row 1.
    EXPECT_EQ(lines[5].to, (ui::Point{74, -1}));
    EXPECT_EQ(lines[7].to, (ui::Point{73, 0}));
}

TEST_F(OwnerDrawButtonTest, AFocusedOrDefaultButtonThatIsNotFlatGetsABlackOuterFrame) {
    w.button.SetFlatLook(0, 0);
    w.button.setText("");
    // Pass 0 has the focus without the default flag, pass 1 the default flag without the focus, so
    // each condition has to produce the black frame by itself.
    for (int which : {0, 1}) {
        w.button.DefaultButton = which;
        if (which == 0) {
            w.button.setFocus();
        } else {
            w.setFocus(nullptr);
        }
        auto painted = hl::paint(w.button).ops();
        ASSERT_GE(painted.size(), 3u);
        EXPECT_EQ(painted[0].kind, PaintOp::Frame);
        EXPECT_EQ(painted[0].color, ui::rgb(0, 0, 0));
        // The black frame takes one pixel on every side, so the fill shrinks from 75 x 60 to the
        // area between (1, 1) and (74, 59), and the 3-D lines start at row 58 instead of 59.
        EXPECT_EQ(painted[1].rect, (Rect{1, 1, 74, 59}));
        EXPECT_EQ(painted[2].from, (ui::Point{1, 58}));
    }
}

TEST_F(OwnerDrawButtonTest, IconAboveTheCaptionSitsThreePixelsBelowTheTopAndMovesWhenPressed) {
    ASSERT_EQ(w.button.SetIconIds(130, 0), 0);
    ASSERT_EQ(w.button.SetImageAlign(COwnerDrawButton::kAlignAbove, 1), 0);
    for (bool pressed : {false, true}) {
        w.button.Pressed = pressed;
        ui::RecordingPainter p;
        // The drawing methods are called here without the normal paint, so the test has to select
        // the font that the caption is measured with.
        p.setFont(w.button.font());  // 13 high, 6 pixels a character
        Rect item{0, 0, 75, 60}, caption = item;
        // DrawIconImage must run before DrawCaption, because it reduces the caption rectangle to
        // the space the icon leaves.
        w.button.DrawIconImage(p, true, item, caption, pressed, false);
        w.button.DrawCaption(p, "Start", item, caption, pressed, false);
        int d = pressed ? 1 : 0;
        auto icon = p.opsOf(PaintOp::IconOp).at(0);
        // Centred across the button, the icon starts at (75 - 32) / 2 = 21. Pressing shifts both
        // icon and text by one pixel right and down.
        EXPECT_EQ(icon.from, (ui::Point{21 + d, 3 + d}));
        EXPECT_EQ(icon.iconId, 130);
        // The caption rectangle starts under the icon; the 30 x 13 text is centred in it.
        auto text = p.opsOf(PaintOp::Text).at(0);
        // "Start" is 5 * 6 = 30 pixels wide, so it begins at (75 - 30) / 2 = 22. The caption area
        // spans rows 32 to 60, which puts the text at 32 + (28 - 13) / 2 = 39, rounded down.
        EXPECT_EQ(text.rect, (Rect{22 + d, 39 + d, 52 + d, 52 + d}));
    }
}

TEST_F(OwnerDrawButtonTest, WithoutCaptionTheIconIsCentredForLeftAboveAndRight) {
    ASSERT_EQ(w.button.SetIconIds(133, 0), 0);
    for (uint8_t align : {COwnerDrawButton::kAlignLeft, COwnerDrawButton::kAlignAbove, COwnerDrawButton::kAlignRight}) {
        w.button.SetImageAlign(align, 0);
        Rect caption{0, 0, 75, 60};
        // With the caption flag false the three alignments give the same place: (75 - 16) / 2 = 29
        // across and (60 - 16) / 2 = 22 down, both rounded down.
        Rect at = w.button.PlaceImage(false, {0, 0, 75, 60}, caption, false, 16, 16);
        EXPECT_EQ(at, (Rect{29, 22, 45, 38})) << int(align);
    }
}

TEST_F(OwnerDrawButtonTest, ImagePlacementWithACaptionPerAlignment) {
    struct Case {
        uint8_t align;
        Rect image, caption;
    };
    // The margin is 3 pixels. On the left the image spans 3 to 35 and the caption starts at 35; on
    // the right it starts at 75 - 3 - 32 = 40 and the caption ends there. Above, the caption
    // starts at 32, the image height without the margin. Over places the image in the corner and
    // leaves the caption the whole area.
    const Case cases[] = {
        {COwnerDrawButton::kAlignLeft, {3, 14, 35, 46}, {35, 0, 75, 60}},
        {COwnerDrawButton::kAlignAbove, {21, 3, 53, 35}, {0, 32, 75, 60}},
        {COwnerDrawButton::kAlignRight, {40, 14, 72, 46}, {3, 0, 40, 60}},
        {COwnerDrawButton::kAlignOver, {0, 0, 32, 32}, {0, 0, 75, 60}},
    };
    for (const Case& c : cases) {
        w.button.SetImageAlign(c.align, 0);
        // PlaceImage changes the caption rectangle it is given, so each case needs a fresh one.
        Rect caption{0, 0, 75, 60};
        EXPECT_EQ(w.button.PlaceImage(true, {0, 0, 75, 60}, caption, false, 32, 32), c.image) << int(c.align);
        EXPECT_EQ(caption, c.caption) << int(c.align);
    }
}

TEST_F(OwnerDrawButtonTest, ADisabledButtonDrawsItsIconDisabledAndItsCaptionEngraved) {
    w.button.SetIconIds(130, 0);
    w.button.SetImageAlign(COwnerDrawButton::kAlignAbove, 0);
    w.button.enable(false);
    auto p = hl::paint(w.button);
    EXPECT_TRUE(p.opsOf(PaintOp::IconOp).at(0).disabled);
    auto texts = p.opsOf(PaintOp::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].color, sysColor(SysColor::BtnHighlight));
    EXPECT_EQ(texts[1].color, sysColor(SysColor::BtnShadow));
    // The engraved look comes from order and offset: the highlight copy goes first, one pixel
    // right and down, and the shadow copy is then drawn over it.
    EXPECT_EQ(texts[0].rect, texts[1].rect.offset(1, 1));
}

TEST_F(OwnerDrawButtonTest, HoveringShowsTheInIconAndTheDerivedOutIconOtherwise) {
    ASSERT_EQ(w.button.SetIconIds(130, COwnerDrawButton::kOutDarker), 0);
    ASSERT_TRUE(w.button.Icons[1].handle);
    // Slot 0 holds the icon for hovering, slot 1 the one for the resting state. The factor is the
    // share of brightness taken away, so 0.25 turns (0, 128, 255) into (0, 96, 191).
    EXPECT_EQ(w.button.Icons[1].handle->color.at(5, 5), COwnerDrawButton::DarkenColor(ui::rgb(0, 128, 255), 0.25));
    EXPECT_EQ(w.button.Icons[1].handle->color.at(0, 0), ui::rgb(0, 0, 0));  // black stays black
    // The darker icon is computed and not loaded, so it carries id 0; that tells it apart from
    // icon 130 in the recording.
    EXPECT_EQ(ops(w.button, PaintOp::IconOp).at(0).iconId, 0);
    w.postToSelf([this] {
        hl::hover(w, kButton);
        EXPECT_EQ(w.button.Hovering, 1);
        EXPECT_EQ(ops(w.button, PaintOp::IconOp).at(0).iconId, 130);
        EXPECT_FALSE(ops(w.button, PaintOp::Frame3d).empty());
        hl::leave(w, kButton);
        EXPECT_EQ(w.button.Hovering, 0);
        w.endDialog(0);
    });
    w.doModal();
}

TEST_F(OwnerDrawButtonTest, AFailedIconLeavesTheButtonWithoutAnyImage) {
    // A good icon is loaded first, so the checks below show that a failed load also discards the
    // image the button already had.
    ASSERT_EQ(w.button.SetIconIds(130, 0), 0);
    EXPECT_EQ(w.button.SetIconIds(999, 0), 1);
    EXPECT_FALSE(w.button.Icons[0].handle);
    EXPECT_TRUE(ops(w.button, PaintOp::IconOp).empty());
}

TEST_F(OwnerDrawButtonTest, SettersRefuseOutOfRangeArgumentsAndKeepTheirState) {
    w.button.SetImageAlign(COwnerDrawButton::kAlignAbove, 0);
    // Each kind of bad argument has its own code: 4 for an alignment, 3 for a state index, 6 for
    // an offset style and 5 for a shade. 0 means accepted.
    EXPECT_EQ(w.button.SetImageAlign(4, 1), 4);
    EXPECT_EQ(w.button.ImageAlign, COwnerDrawButton::kAlignAbove);
    EXPECT_EQ(w.button.SetStateColor(6, 0, 1), 3);
    ui::Color c;
    EXPECT_EQ(w.button.GetStateColor(6, &c), 3);
    EXPECT_EQ(w.button.SetPressOffsetStyle(2, 0), 6);
    EXPECT_EQ(w.button.SetPressOffsetStyle(1, 0), 0);
    // Style 1 moves the pressed content straight down by 2 pixels, with no sideways shift.
    EXPECT_EQ(w.button.PressOffsetX, 0);
    EXPECT_EQ(w.button.PressOffsetY, 2);
    EXPECT_EQ(w.button.ShadeStateColor(0, 256, 0), 5);
    EXPECT_EQ(w.button.ShadeStateColor(7, 10, 0), 3);
}

TEST_F(OwnerDrawButtonTest, ShadeIsReducedSoThatNoChannelLeavesItsRange) {
    struct Case {
        ui::Color before;
        int16_t shade;
        ui::Color after;
    };
    // One reduced shade is applied to all three channels, which keeps their differences. 250 + 40
    // would pass 255, so the shade becomes 5 and the result is (255, 15, 15). 20 - 40 would drop
    // below 0, so -40 becomes -20 and the result is (0, 80, 80). 30 fits and is used in full.
    for (Case c : {Case{ui::rgb(250, 10, 10), 40, ui::rgb(255, 15, 15)}, Case{ui::rgb(20, 100, 100), -40, ui::rgb(0, 80, 80)},
                   Case{ui::rgb(100, 100, 100), 30, ui::rgb(130, 130, 130)}}) {
        w.button.SetStateColor(COwnerDrawButton::kBackOut, c.before, 0);
        ASSERT_EQ(w.button.ShadeStateColor(COwnerDrawButton::kBackOut, c.shade, 0), 0);
        ui::Color got;
        w.button.GetStateColor(COwnerDrawButton::kBackOut, &got);
        EXPECT_EQ(got, c.after);
    }
}

TEST_F(OwnerDrawButtonTest, ALinkIsCutTo259Bytes) {
    // An overlong link is shortened and not refused.
    w.button.SetLink(std::string(300, 'x'));
    EXPECT_EQ(std::string(w.button.GetLink()), std::string(259, 'x'));
}

TEST_F(OwnerDrawButtonTest, ACheckBoxButtonTogglesOnClickAndBySetCheck) {
    EXPECT_EQ(w.check.CheckBoxStyle, 1);
    EXPECT_EQ(w.button.CheckBoxStyle, 0);
    // The button was added with an automatic check-box style. The control remembers that in
    // CheckBoxStyle and replaces the type with owner-draw, so it has to do the toggling itself.
    EXPECT_EQ(w.check.style() & ui::bs::TypeMask, ui::bs::OwnerDraw);
    w.postToSelf([this] {
        hl::click(w, kCheckButton);
        EXPECT_EQ(w.check.IsChecked(), 1);
        hl::click(w, kCheckButton);
        EXPECT_EQ(w.check.IsChecked(), 0);
        // Any value but 0 and 1 has to be brought into that range; 2 is stored as 1. The call
        // reports no click, which is why the list at the end holds only the two real ones.
        w.check.SetCheck(2);
        EXPECT_EQ(w.check.GetCheck(), 1);
        // a checked check-box button paints pressed
        EXPECT_FALSE(ops(w.check, PaintOp::Frame3d).empty());
        w.endDialog(0);
    });
    w.doModal();
    EXPECT_EQ(w.clicks, (std::vector<int>{kCheckButton, kCheckButton}));
}

TEST_F(OwnerDrawButtonTest, ADoubleClickActsAsASecondPress) {
    w.postToSelf([this] {
        hl::doubleClick(w, kButton);
        w.endDialog(0);
    });
    w.doModal();
    EXPECT_EQ(w.clicks, (std::vector<int>{kButton, kButton}));
}

TEST_F(OwnerDrawButtonTest, DisablingTheFocusedButtonMovesTheFocusOnAndEndsHover) {
    w.button.setFocus();
    w.button.Hovering = 1;
    w.button.enable(false);
    // The check box comes first in order but was added without a tab stop, so the focus passes
    // over it.
    EXPECT_EQ(w.focus(), &w.next);
    EXPECT_EQ(w.button.Hovering, 0);
}

TEST_F(OwnerDrawButtonTest, APopupMenuOpensOnClickAndItsChoiceGoesToTheTarget) {
    ui::installMenuLoader([](int id) -> std::optional<ui::Menu> {
        if (id != 7) {
            return std::nullopt;
        }
        return ui::Menu{{501, "First"}, {502, "Second"}};
    });
    // The loader knows only menu 7, so id 8 is refused with 1.
    EXPECT_EQ(w.button.SetPopupMenu(8, &w, 0), 1);
    ASSERT_EQ(w.button.SetPopupMenu(7, &w, 0), 0);
    size_t seenItems = 0;
    // The callback receives the loaded menu and the 10 registered with it: 2 items + 10 = the 12
    // expected below.
    w.button.SetPopupCallback([&](ui::Menu& submenu, intptr_t lParam) { seenItems = submenu.size() + lParam; }, 10);
    w.onClicked(502, [&] { w.endDialog(502); });
    // The choice is queued before the click, ready for the popup that the click opens. Command 502
    // then reaches the window's own handler, which ends the dialog with 502, so the result of
    // doModal proves the delivery.
    backend_.chooseNextPopup(502);
    w.postToSelf([this] { hl::click(w, kButton); });
    EXPECT_EQ(w.doModal(), 502);
    EXPECT_EQ(seenItems, 12u);
    EXPECT_EQ(w.button.PopupTracking, 0);
}

TEST(OwnerDrawImages, MaskGreyAndDarkerCopiesTreatTheTransparentColourApart) {
    const ui::Color key = ui::rgb(255, 0, 255);
    ui::Bitmap b(2, 1, key);
    b.at(1, 0) = ui::rgb(100, 200, 40);
    ui::Bitmap grey = COwnerDrawButton::MakeGrayBitmap(b, 2, 1, key);
    EXPECT_EQ(grey.at(0, 0), key);
    EXPECT_EQ(grey.at(1, 0), ui::rgb(151, 151, 151));  // 29.9 + 117.4 + 4.56 truncated
    ui::Bitmap dark = COwnerDrawButton::MakeDarkBitmap(b, 2, 1, key);
    EXPECT_EQ(dark.at(1, 0), ui::rgb(75, 150, 30));
    // MakeMask goes last because it alters its source: transparent pixels become true in the mask
    // and black in the bitmap, so the key colour can no longer be found there afterwards.
    ui::Mask mask = COwnerDrawButton::MakeMask(b, 2, 1, key);
    EXPECT_TRUE(mask.at(0, 0));
    EXPECT_FALSE(mask.at(1, 0));
    EXPECT_EQ(b.at(0, 0), ui::rgb(0, 0, 0));
    // A factor above 1 leaves the colour unchanged, while exactly 1 takes it down to black.
    EXPECT_EQ(COwnerDrawButton::DarkenColor(ui::rgb(100, 100, 100), 1.5), ui::rgb(100, 100, 100));
    EXPECT_EQ(COwnerDrawButton::DarkenColor(ui::rgb(100, 100, 100), 1.0), ui::rgb(0, 0, 0));
}

TEST_F(OwnerDrawButtonTest, TooltipTextIsShownOnlyWhileActiveAndComesFromTheStringTable) {
    // An empty text is accepted but creates no tooltip window.
    EXPECT_EQ(w.button.SetTipText("", 1), 0);
    EXPECT_FALSE(w.button.Tip.created);
    w.button.SetTipText("Starts the run", 1);
    EXPECT_EQ(w.button.tooltip(), "Starts the run");
    EXPECT_EQ(w.button.Tip.maxWidth, 400);
    w.button.EnableTip(0);
    EXPECT_EQ(w.button.tooltip(), "");
    w.button.SetTipTextId(139, 1);
    EXPECT_EQ(w.button.tooltip(), "Cancel");
    w.button.UseBalloonTip();
    EXPECT_EQ(w.button.TipStyle, 0x40);
}

TEST_F(OwnerDrawButtonTest, HoverCursorsComeFromTheCursorResources) {
    ui::installCursorLoader([](int id) -> std::optional<int> { return id == 32649 ? std::optional<int>(22) : std::nullopt; });
    EXPECT_EQ(w.button.SetHoverCursor(1, 0), 1);
    EXPECT_EQ(w.button.cursorShape(), 0);
    EXPECT_EQ(w.button.SetHoverCursor(32649, 0), 0);
    EXPECT_EQ(w.button.cursorShape(), 22);
    // Id 0 is no failure: it removes the hover cursor and the default shape returns.
    EXPECT_EQ(w.button.SetHoverCursor(0, 0), 0);
    EXPECT_EQ(w.button.cursorShape(), 0);
    // TearDown does not reset the cursor loader, so this test has to do it.
    ui::installCursorLoader(nullptr);
}

TEST_F(OwnerDrawButtonTest, ATransparentButtonShowsThePixelsCapturedUnderItInsteadOfItsBackground) {
    EXPECT_EQ(w.button.CaptureBackground(nullptr), 5);
    w.button.UseParentBackground(0);
    EXPECT_EQ(w.button.CaptureBackground(nullptr), 5);
    // The colour passed to paint is what already lies under the button. It is captured during this
    // paint and drawn as one bitmap over the whole area, in place of the fill.
    auto p = hl::paint(w.button, ui::rgb(1, 2, 3));
    auto bitmaps = p.opsOf(PaintOp::BitmapOp);
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0].rect, (Rect{0, 0, 75, 60}));
    EXPECT_TRUE(p.opsOf(PaintOp::Fill).empty());
    ASSERT_TRUE(w.button.Background);
    EXPECT_EQ(w.button.Background->at(0, 0), ui::rgb(1, 2, 3));
    w.button.OnSysColorChange();
    EXPECT_FALSE(w.button.Background);
}

TEST_F(OwnerDrawButtonTest, ADisabledBitmapIsDrawnGreyFromAScratchImageUnlessThatIsSwitchedOff) {
    auto bitmap = std::make_shared<ui::Bitmap>(8, 8, ui::rgb(255, 0, 255));
    bitmap->at(4, 4) = ui::rgb(10, 20, 30);
    ASSERT_EQ(w.button.SetBitmapHandles(bitmap, ui::rgb(255, 0, 255), nullptr, 0, COwnerDrawButton::kOutGray), 0);
    EXPECT_TRUE(w.button.Bitmaps[0].mask.at(0, 0));
    // The resting bitmap is the grey copy: 2.99 + 11.74 + 3.42 = 18.15, truncated to 18 in every
    // channel.
    EXPECT_EQ(w.button.Bitmaps[1].handle->at(4, 4), ui::rgb(18, 18, 18));
    w.button.enable(false);
    EXPECT_TRUE(ops(w.button, PaintOp::BitmapOp).at(0).disabled);
    w.button.GrayDisabledBitmap = 0;
    EXPECT_FALSE(ops(w.button, PaintOp::BitmapOp).at(0).disabled);
    // A null bitmap is refused with 1 and, as with a failed icon, the earlier image is dropped.
    EXPECT_EQ(w.button.SetBitmapHandles(nullptr, 0, nullptr, 0), 1);
    EXPECT_FALSE(w.button.Bitmaps[0].handle);
}

TEST_F(OwnerDrawButtonTest, FitToImageSizesTheButtonToItsIconWithoutMargins) {
    w.button.SetIconIds(133, 0);
    w.button.FitToImage();
    EXPECT_EQ(w.button.rect(), (Rect{0, 0, 16, 16}));
    EXPECT_EQ(w.button.ImageMarginX, 0);
    EXPECT_EQ(w.button.ImageMarginY, 0);
}

TEST_F(OwnerDrawButtonTest, ADialogOpeningOverTheWindowEndsTheHover) {
    ButtonWindow over;
    w.postToSelf([&] {
        hl::hover(w, kButton);
        EXPECT_EQ(w.button.Hovering, 1);
        // This is posted to the second dialog, so it runs inside the nested loop, while that
        // dialog is open over the first.
        over.postToSelf([&] {
            EXPECT_EQ(w.button.Hovering, 0);
            over.endDialog(0);
        });
        over.doModal();
        w.endDialog(0);
    });
    w.doModal();
    EXPECT_EQ(w.button.Hovering, 0);
}
