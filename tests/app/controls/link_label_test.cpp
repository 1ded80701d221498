/*
 * Checks how the link label paints, flashes, reports clicks and builds its font. Painting goes to
 * a recorder, so the tests compare fills and texts by colour, rectangle and format instead of
 * pixels. LabelWindow holds one label and counts its click notifications. Flashing is driven by
 * pumping the loop until the label's state changes and reading the elapsed time from the fixture's
 * clock.
 */
#include "app/controls/link_label.h"

#include "platform/ui/dialog.h"
#include "platform/ui/headless/driver.h"
#include "platform/ui/system_colors.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;
using ui::PaintOp;
using ui::Rect;

namespace {

// The label has no font of its own here; it takes the dialog's, which the font test relies on. The
// handler is tied to the label's id, 1200.
class LabelWindow : public ui::Dialog {
public:
    LabelWindow() : Dialog({"W", "Times New Roman", 8, {0, 0, 300, 200}}) {
        add(label, 1200, {0, 0, 80, 20}, "Label", ui::ss::Center);
        onNotify(1200, CLinkLabel::kClickNotify, [this] { ++notified; });
    }
    CLinkLabel label;
    int notified = 0;
};

}  // namespace

using LinkLabelTest = UiTest;

// The number of bands is the smaller of the width and 100, and a band is width / bands wide,
// rounded down. The last band takes the rest: at 1005 pixels it runs from 990 to 1005, 15 wide
// instead of 10, so no strip stays unpainted.
TEST(LinkLabelGradient, BandsAreOnePixelUpToAHundredAndTheLastReachesTheRightEdge) {
    struct Case {
        int width, bands, bandWidth, lastLeft;
    };
    for (Case c : {Case{50, 50, 1, 49}, Case{1000, 100, 10, 990}, Case{1005, 100, 10, 990}, Case{1, 1, 1, 0}}) {
        ui::RecordingPainter p;
        CLinkLabel::GradientFill(p, {0, 0, c.width, 20}, ui::rgb(0, 0, 0), ui::rgb(200, 100, 0), 100);
        auto fills = p.opsOf(PaintOp::Fill);
        ASSERT_EQ(static_cast<int>(fills.size()), c.bands) << c.width;
        EXPECT_EQ(fills[0].rect, (Rect{0, 0, c.bandWidth, 20}));
        EXPECT_EQ(fills.back().rect, (Rect{c.lastLeft, 0, c.width, 20}));
        EXPECT_EQ(fills[0].color, ui::rgb(0, 0, 0));
    }
}

// Channels carry 8 fractional bits that are cut off when a band is painted. Band 1 has red 16320 /
// 256 = 63, green (2560 - 640) / 256 = 7 and blue (65280 - 16320) / 256 = 191. Band 3 is three
// steps from the start, so the end colour itself is not reached.
TEST(LinkLabelGradient, ChannelsStepInFixedPointFromStartTowardsEnd) {
    ui::RecordingPainter p;
    CLinkLabel::GradientFill(p, {0, 0, 4, 1}, ui::rgb(0, 10, 255), ui::rgb(255, 0, 0), 100);
    auto fills = p.opsOf(PaintOp::Fill);
    ASSERT_EQ(fills.size(), 4u);
    // steps: 255 * 256 / 4 = 16320, -10 * 256 / 4 = -640, -255 * 256 / 4 = -16320
    EXPECT_EQ(fills[1].color, ui::rgb(63, 7, 191));
    EXPECT_EQ(fills[3].color, ui::rgb(191, 2, 63));
}

// The label starts in the off phase, where the text has the background colour and so disappears.
// Both times are measured from the same start, giving 500 and 1000 ms.
TEST_F(LinkLabelTest, FlashingTextAlternatesEveryHalfSecondWithTheBackgroundColour) {
    LabelWindow w;
    w.label.SetBkColor(ui::rgb(0, 0, 128)).SetTextColor(ui::rgb(255, 255, 0)).FlashText(1);
    // Paints afresh on each call, so it shows the colour of the current phase.
    auto textColor = [&] { return hl::paint(w.label).opsOf(PaintOp::Text).at(0).color; };
    EXPECT_EQ(textColor(), ui::rgb(0, 0, 128));
    uint32_t start = clock_.tickMs();
    ui::loop().pumpUntil([&] { return w.label.FlashOn == 1; });
    EXPECT_EQ(clock_.tickMs() - start, 500u);
    EXPECT_EQ(textColor(), ui::rgb(255, 255, 0));
    ui::loop().pumpUntil([&] { return w.label.FlashOn == 0; });
    EXPECT_EQ(clock_.tickMs() - start, 1000u);
    // Stopped during the off phase on purpose: the text must come back in its own colour instead
    // of staying hidden.
    w.label.FlashText(0);
    EXPECT_EQ(w.label.FlashType, 0);
    EXPECT_EQ(textColor(), ui::rgb(255, 255, 0));
}

// This flash has its own type, 2, but the text keeps its colour, unlike type 1.
TEST_F(LinkLabelTest, BackgroundFlashChangesNothingInThePainting) {
    LabelWindow w;
    w.label.SetTextColor(ui::rgb(255, 0, 0)).FlashBackground(1);
    EXPECT_EQ(w.label.FlashType, 2);
    EXPECT_EQ(hl::paint(w.label).opsOf(PaintOp::Text).at(0).color, ui::rgb(255, 0, 0));
}

TEST_F(LinkLabelTest, TransparencyDropsTheBackgroundAndAlwaysSetsTheTransparentStyle) {
    LabelWindow w;
    EXPECT_EQ(hl::paint(w.label).opsOf(PaintOp::Fill).at(0).color, ui::sysColor(ui::SysColor::BtnFace));
    w.label.SetTransparent(1);
    EXPECT_TRUE(hl::paint(w.label).opsOf(PaintOp::Fill).empty());
    w.label.SetTransparent(0);
    // The style bit is still set although the background is painted again, so it does not tell
    // whether the label is transparent.
    EXPECT_TRUE(w.label.exStyle() & ui::ws::ExTransparent);
    EXPECT_FALSE(hl::paint(w.label).opsOf(PaintOp::Fill).empty());
}

// CenterImage overrides the horizontal style: right-aligned text becomes centred, on a single line
// and vertically centred. Text with a line break gets Center alone, since a single line would lose
// the break. Without CenterImage, word wrap is on except for LeftNoWordWrap.
TEST_F(LinkLabelTest, TheTextFormatFollowsTheStaticStyle) {
    struct Case {
        uint32_t style;
        std::string text;
        unsigned format;
    };
    const Case cases[] = {
        {ui::ss::Center, "a", ui::fmt::Center | ui::fmt::WordBreak},
        {ui::ss::Right, "a", ui::fmt::Right | ui::fmt::WordBreak},
        {ui::ss::LeftNoWordWrap, "a", ui::fmt::Left},
        {ui::ss::Left, "a", ui::fmt::Left | ui::fmt::WordBreak},
        {ui::ss::Right | ui::ss::CenterImage, "a", ui::fmt::Center | ui::fmt::VCenter | ui::fmt::SingleLine},
        {ui::ss::Left | ui::ss::CenterImage, "a\r\nb", ui::fmt::Center},
    };
    for (const Case& c : cases) {
        LabelWindow w;
        // Clears the old style bits first; otherwise the Center given by LabelWindow would mix
        // with the style under test.
        w.label.modifyStyle(~0u, c.style);
        w.label.SetText(c.text);
        EXPECT_EQ(hl::paint(w.label).opsOf(PaintOp::Text).at(0).format, c.format) << c.style;
    }
}

// The second text operation is the highlight, painted after the main text. Type 0 shifts it one
// pixel up and left, type 1 one pixel down and right.
TEST_F(LinkLabelTest, ThreeDTextIsDrawnAgainOffsetInTheHighlightColour) {
    LabelWindow w;
    for (int type : {0, 1}) {
        w.label.SetFont3D(1, type).SetText3DHiliteColor(ui::rgb(1, 2, 3));
        auto texts = hl::paint(w.label).opsOf(PaintOp::Text);
        ASSERT_EQ(texts.size(), 2u);
        int d = type == 0 ? -1 : 1;
        EXPECT_EQ(texts[1].rect, texts[0].rect.offset(d, d));
        EXPECT_EQ(texts[1].color, ui::rgb(1, 2, 3));
    }
}

TEST_F(LinkLabelTest, RotatedTextTurnsAboutTheCentre) {
    LabelWindow w;
    w.label.SetRotationAngle(90, 1).SetFontBold(1).SetFontItalic(1);
    auto rotated = hl::paint(w.label).opsOf(PaintOp::Rotated).at(0);
    EXPECT_EQ(rotated.from, (ui::Point{50, 16}));
    // Angles are passed on in tenths of a degree, so 90 becomes 900.
    EXPECT_EQ(rotated.angle, 900);
    EXPECT_EQ(rotated.font.weight, 700);
    EXPECT_TRUE(rotated.font.italic);
}

// Four clicks, two notifications: those after SetLink(1, 1) and SetLink(1, 0). The first argument
// decides; the second has no effect on notifying.
TEST_F(LinkLabelTest, AClickNotifiesTheParentOnlyWhileTheLinkIsOn) {
    LabelWindow w;
    w.postToSelf([&] {
        hl::click(w, 1200);
        w.label.SetLink(1, 1);
        hl::click(w, 1200);
        w.label.SetLink(1, 0);
        hl::click(w, 1200);
        w.label.SetLink(0, 1);
        hl::click(w, 1200);
        w.endDialog(0);
    });
    w.doModal();
    EXPECT_EQ(w.notified, 2);
}

// Font names are cut to 31 characters, which with the terminator fill the 32 of a Windows LOGFONT.
// Size 12 gives a height of 16, as 12 points do at 96 pixels per inch. The last checks read the
// control's own font, so a setter that changed just the stored description would fail.
TEST_F(LinkLabelTest, TheFontIsTakenFromTheControlAndRemadeOnEveryChange) {
    LabelWindow w;
    EXPECT_EQ(w.label.LogFont.face, "Times New Roman");
    w.label.SetFontName(std::string(40, 'F'), 2).SetFontSize(12).SetFontUnderline(1);
    EXPECT_EQ(w.label.Font.face, std::string(31, 'F'));
    EXPECT_EQ(w.label.Font.height, 16);
    EXPECT_TRUE(w.label.font().underline);
    EXPECT_EQ(w.label.font().charset, 2);
}
