/*
 * The tests paint a status box into a recorder and check how its text is split into lines and
 * which colour pair is used. The box starts out disabled, so most tests see the disabled pair; the
 * hover test enables it and pumps the event loop so that its timer can run. Another test changes
 * text and colours from a worker thread while the main thread paints. The last one covers the
 * colour label in the same window.
 */
#include "app/controls/slot_status_edit.h"

#include <atomic>
#include <thread>

#include "app/controls/color_static.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless/driver.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;
using ui::PaintOp;

namespace {

const ui::Color kBlue = ui::rgb(0, 0, 255), kGrey = ui::rgb(128, 128, 128), kBlack = ui::rgb(0, 0, 0);

class SlotWindow : public ui::Dialog {
public:
    SlotWindow() : Dialog({"W", "Times New Roman", 8, {0, 0, 300, 200}}) {
        add(box, 1009, {21, 45, 99, 55}, {}, ui::es::Multiline | ui::es::AutoHScroll | ui::ws::Border | ui::ws::Disabled);
        add(label, 1110, {150, 45, 99, 20}, "Colour");
    }
    CSlotStatusEdit box;
    CColorStatic label;
};

// Returns each drawn line with its starting point, in drawing order, from a fresh paint.
std::vector<std::pair<std::string, ui::Point>> lines(CSlotStatusEdit& box) {
    std::vector<std::pair<std::string, ui::Point>> out;
    for (const auto& op : hl::paint(box).opsOf(PaintOp::String)) {
        out.emplace_back(op.text, op.from);
    }
    return out;
}

}  // namespace

using SlotStatusEditTest = UiTest;

TEST_F(SlotStatusEditTest, LinesEndedByCrLfAreDrawnFifteenPixelsApartWithAnEmptyLastLine) {
    SlotWindow w;
    w.box.setText("Testing...\r\nE:\r\n");
    using L = std::vector<std::pair<std::string, ui::Point>>;
    // Lines start 5 pixels from the left, at 15, 30 and 45 down. The line end after "E:" opens a
    // third line, which is drawn although it is empty.
    EXPECT_EQ(lines(w.box), (L{{"Testing...", {5, 15}}, {"E:", {5, 30}}, {"", {5, 45}}}));
    w.box.setText("  PASS  ");
    // Blanks at both ends of a line are trimmed before drawing.
    EXPECT_EQ(lines(w.box), (L{{"PASS", {5, 15}}}));
    w.box.setText("");
    EXPECT_EQ(lines(w.box), (L{{"", {5, 15}}}));
}

TEST_F(SlotStatusEditTest, AfterTheResetABoxIsAGreyRectangleWithABlackFrameAndNoText) {
    SlotWindow w;
    // The arguments are text colour, then background. The white normal background set below must
    // not show while the box is disabled.
    w.box.SetDisabledColors(kBlue, kGrey);
    w.box.SetNormalTextColor(kBlack);
    w.box.SetNormalBackColor(ui::rgb(255, 255, 255));
    w.box.setText("");
    auto p = hl::paint(w.box);
    ASSERT_GE(p.ops().size(), 3u);
    EXPECT_EQ(p.ops()[0].kind, PaintOp::Fill);
    EXPECT_EQ(p.ops()[0].color, kGrey);
    EXPECT_EQ(p.ops()[0].rect, w.box.clientRect());
    EXPECT_EQ(p.ops()[1].kind, PaintOp::Frame);
    EXPECT_EQ(p.ops()[1].color, kBlack);
    EXPECT_EQ(p.opsOf(PaintOp::String).at(0).text, "");
    // After painting a disabled box, NormalBrush holds the disabled background and not the white
    // set above.
    EXPECT_EQ(w.box.NormalBrush, kGrey);
}

TEST_F(SlotStatusEditTest, NewDisabledColoursShowAtTheNextPaint) {
    SlotWindow w;
    w.box.setText("FAIL");
    w.box.SetDisabledColors(kBlack, ui::rgb(255, 0, 0));
    auto p = hl::paint(w.box);
    EXPECT_EQ(p.ops()[0].color, ui::rgb(255, 0, 0));
    EXPECT_EQ(p.opsOf(PaintOp::String).at(0).color, kBlack);
}

TEST_F(SlotStatusEditTest, ALineLongerThanTheLineBufferIsCut) {
    SlotWindow w;
    w.box.setText(std::string(150, 'x'));
    // The excess is dropped and does not wrap onto another line.
    EXPECT_EQ(lines(w.box).at(0).first, std::string(CSlotStatusEdit::kLineChars, 'x'));
}

TEST_F(SlotStatusEditTest, AnEnabledBoxHoversUntilItsTimerFindsTheCursorOutside) {
    SlotWindow w;
    w.box.SetColors(kBlack, ui::rgb(255, 255, 255), kBlue, kGrey);
    w.box.enable(true);
    w.postToSelf([&] {
        hl::hover(w, 1009);
        EXPECT_EQ(w.box.Hovering, 1);
        EXPECT_TRUE(plat::ui::loop().hasTimer(&w.box, w.box.HoverTimerId));
        EXPECT_EQ(w.box.OnCtlColor().brush, kGrey);
        EXPECT_EQ(hl::paint(w.box).ops()[0].color, kGrey);
        // the timer runs while the cursor stays over the box
        uint32_t start = clock_.tickMs();
        // Waiting past 100 ms of clock time gives the timer a chance to end the hover wrongly
        // while the cursor is still inside.
        plat::ui::loop().pumpUntil([&] { return clock_.tickMs() - start > 100; });
        EXPECT_EQ(w.box.Hovering, 1);
        hl::leave(w, 1009);
        // Moving the cursor away is not enough: the hover ends at a later timer tick, so the loop
        // has to be pumped until then. The box also stops its timer at that point.
        plat::ui::loop().pumpUntil([&] { return w.box.Hovering == 0; });
        EXPECT_FALSE(plat::ui::loop().hasTimer(&w.box, w.box.HoverTimerId));
        w.endDialog(0);
    });
    w.doModal();
}

TEST_F(SlotStatusEditTest, ADisabledBoxAnswersWithTheNormalPairWhileTheReflectedMessageIgnoresTheState) {
    SlotWindow w;
    w.box.SetColors(kBlack, ui::rgb(255, 255, 255), kBlue, kGrey);
    w.box.Hovering = 1;
    // OnCtlColor looks at the enabled state first, so a disabled box gives the normal pair even
    // with Hovering set. OnChildNotify looks at Hovering alone and gives the hover pair.
    EXPECT_EQ(w.box.OnCtlColor().text, kBlack);
    EXPECT_EQ(w.box.OnChildNotify().text, kBlue);
    EXPECT_EQ(w.box.OnChildNotify().brush, kGrey);
}

TEST_F(SlotStatusEditTest, WorkerThreadsSetTextAndColoursWhileTheUserInterfacePaints) {
    SlotWindow w;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            w.box.SetDisabledColors(kBlack, i % 2 ? ui::rgb(0, 255, 0) : ui::rgb(255, 255, 0));
            w.box.setText("Test " + std::to_string(i) + "\r\nE:");
        }
        done = true;
    });
    // The main thread keeps pumping and painting until the worker has finished, so paints overlap
    // with the changes. The worker is joined before the final checks.
    plat::ui::loop().pumpUntil([&] {
        hl::paint(w.box);
        return done.load();
    });
    worker.join();
    EXPECT_EQ(lines(w.box).at(0).first, "Test 49");
    // The last pass has i = 49, which is odd, so green is the final background.
    EXPECT_EQ(hl::paint(w.box).ops()[0].color, ui::rgb(0, 255, 0));
}

TEST_F(SlotStatusEditTest, AColourStaticPaintsInItsNormalPair) {
    SlotWindow w;
    w.label.SetColors(kBlue, kGrey, kBlack, kBlack);
    auto p = hl::paint(w.label);
    EXPECT_EQ(p.ops()[0].color, kGrey);
    EXPECT_EQ(p.opsOf(PaintOp::Text).at(0).color, kBlue);
}
