// What the window shows at each phase, its list helpers, the Report button and the layout
// geometry.
#include "output/result_counters.h"
#include "platform/fs/fs.h"
#include "platform/ui/headless/driver.h"
#include "tests/app/window/window_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Checks what the window shows around a test run: the information list with the day's counters,
// the report box, the slot boxes and the layout. Tests that need start-up's file names or geometry
// work inside run(), while the list and slot helpers are called on a window that was never opened.
// The WindowLayout tests need no window at all and check the coordinate arithmetic with plain
// numbers. The fixture adds mp.ini to the working folder of each of its tests.
class TestInformationTest : public WindowTest {
protected:
    void SetUp() override {
        // Must come first: it creates the temporary folder that copyFixture writes into.
        WindowTest::SetUp();
        copyFixture("mp.ini", "mp.ini");
    }
    std::string resultFile() const { return plat::fs::hostPath(ReportFiles.ResultFile); }
};

TEST_F(TestInformationTest, TheProductionFormAndTheCountersOfTheDay) {
    struct Case {
        const char* name;
        const char* year;  // of the counters in the file
        const char* vid;
        std::vector<std::string> lines;
        int good, bad;  // in the file afterwards
    };
    // The virtual clock stands at 7 March 2026. Counters of that day are kept, 5 and 3. With the
    // year 2025 both start again at 0, in the list and in the file. A USB VID of 0xFFFF leaves the
    // VID line out.
    const Case cases[] = {
        {"same day", "2026", "0x1234",
         {"======== Start( 00 ) ========", "Drive: D, E, ", "S/N: 0x0042", "VID: 0x1234", "PID: 0x5678", "Good: 5",
          "Bad: 3"},
         5, 3},
        {"a new day", "2025", "0xFFFF",
         {"======== Start( 00 ) ========", "Drive: D, E, ", "S/N: 0x0042", "PID: 0x5678", "Good: 0", "Bad: 0"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKey("mp.ini", "Customize Info", "USB VID", c.vid);
        CTXK461MPDlg w;
        run(w, [&] {
            ParameterData.ParameterFilePath = ".\\mp.ini";
            // These keys are written with the window open because SetUp has reset ReportFiles and
            // start-up supplies its names.
            setKey(ReportFiles.SerialNumberFile, "Customize Info", "Serial Number", "0x0042");
            setKey(ReportFiles.ResultFile, "Date", "Year", c.year);
            // Month and day match the clock in both cases, so the year alone decides.
            setKey(ReportFiles.ResultFile, "Date", "Month", "3");
            setKey(ReportFiles.ResultFile, "Date", "Day", "7");
            setKey(ReportFiles.ResultFile, "Card Status", "Good", "5");
            setKey(ReportFiles.ResultFile, "Card Status", "Bad", "3");
            w.ShowTestInformation("D, E, ");
            EXPECT_EQ(w.InfoList.items(), c.lines);
        });
        // Read back from the file, to show that the counters were stored and not just displayed.
        const TResultCounters counters = ReadResultCounters(ReportFiles.ResultFile);
        EXPECT_EQ(counters.Good, c.good);
        EXPECT_EQ(counters.Bad, c.bad);
        EXPECT_EQ(plat::ini::readString(ReportFiles.ResultFile, "Date", "Year", ""), "2026");
    }
}

TEST_F(TestInformationTest, RemovingTakesEveryLineThatBeginsWithTheTextInAnyCase) {
    CTXK461MPDlg w;
    for (const char* line : {"Good: 1", "Bad: 0", "good: 2", "Goodbye", "Test second:3 seconds"}) {
        // A last argument of 0 adds the line, and 1 removes the lines that begin with the text.
        UpdateInfoList(w.InfoList, line, 0);
    }
    // The colon is part of the text, so "good: 2" goes but "Goodbye" stays.
    UpdateInfoList(w.InfoList, "Good:", 1);
    EXPECT_EQ(w.InfoList.items(), (std::vector<std::string>{"Bad: 0", "Goodbye", "Test second:3 seconds"}));
}

TEST_F(TestInformationTest, EveryPieceEndingInALineFeedBecomesALine) {
    // Text after the last line feed is dropped: "a\nb\n\nc" gives a, b and an empty line, but no
    // c.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\nb\n\nc", {"a", "b", ""}},
        {"no end", {}},
    };
    for (const auto& [text, lines] : cases) {
        CTXK461MPDlg w;
        AddInfoLines(w.InfoList, text);
        EXPECT_EQ(w.InfoList.items(), lines) << text;
    }
}

TEST_F(TestInformationTest, TheReportButtonShowsTheWholeFile) {
    CTXK461MPDlg w;
    std::string text(4096, 'r');
    // The closing line feed must reach the box too, since the whole text is compared.
    text.back() = '\n';
    run(w, [&] {
        w.OnReport();  // no file: nothing shown
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before OnReport reads it.
        std::ofstream(plat::fs::hostPath(ReportFiles.ReportFile), std::ios::binary) << text;
        backend_.answerNextMessageBox(plat::IDOK);
        w.OnReport();
    });
    // Exactly one box, which also proves that the first OnReport opened none.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{text}));
}

TEST_F(TestInformationTest, ResetSlotBoxesGreysEveryBoxAndEmptiesIt) {
    CTXK461MPDlg w;
    // Moves one box away from the defaults, so that the reset has something to undo.
    w.SlotEdits[3].setText("Drive: G");
    w.SlotEdits[3].SetDisabledColors(ui::rgb(0, 0, 0), ui::rgb(0, 255, 0));
    EXPECT_EQ(w.ResetSlotBoxes(), 0);
    for (const CSlotStatusEdit& box : w.SlotEdits) {
        EXPECT_EQ(box.text(), "");
        EXPECT_EQ(box.DisabledText, ui::rgb(0, 0, 255));
        EXPECT_EQ(box.DisabledBack, ui::rgb(128, 128, 128));
        EXPECT_EQ(box.NormalBack, ui::rgb(255, 255, 255));
    }
}

TEST(WindowLayout, ScaledRectanglesKeepTheirPlaceAboutTheClientOrigin) {
    const ui::Rect window{100, 50, 900, 650};
    // 512 of 1024 and 363 of 726 both make one half.
    const TScale half{512, 363, 1024, 726};
    // The client origin is at 107, 75 with a caption of 18.
    EXPECT_EQ(ScaledScreenRect({107, 75, 207, 175}, window, 18, half), (ui::Rect{107, 75, 157, 125}));
    // Distances from the client origin are halved: 307 - 107 = 200 becomes 100, which gives 207,
    // and 275 - 75 = 200 gives 175. The size shrinks from 20 x 10 to 10 x 5.
    EXPECT_EQ(ScaledScreenRect({307, 275, 327, 285}, window, 18, half), (ui::Rect{207, 175, 217, 180}));
    EXPECT_EQ(ScreenToClient({207, 175, 217, 180}, window, 18), (ui::Rect{100, 100, 110, 105}));
    // The exact inverse of the line above. The origin lies 7 right of the window's edge and 7 + 18
    // below its top.
    EXPECT_EQ(ClientToScreen({100, 100, 110, 105}, window, 18), (ui::Rect{207, 175, 217, 180}));
}

TEST(WindowLayout, TheStartUpRescaleMovesTheWindowByTheScreenRatios) {
    // 1280 x 968 is 1.25 x 1.3333 of the design screen; the height below the caption scales.
    EXPECT_EQ(RescaledWindowRect({0, 0, 785, 560}, 18, 1.25f, 968.0f / 726.0f), (ui::Rect{0, 0, 981, 744}));
    EXPECT_EQ(LayoutIndexOf(IDC_PARAMETER_COMBO), 21);
    // A control outside the layout gives -1, so the result must be checked before it is used as an
    // index.
    EXPECT_EQ(LayoutIndexOf(IDC_SOURCE), -1);
}

TEST_F(TestInformationTest, TheControlsFollowAMaximizedWindowAndComeBackOnRestore) {
    CTXK461MPDlg w;
    run(w, [&] {
        const ui::Rect normal = w.windowRect();
        const ui::Rect start = w.StartButton.rect();
        ui::Rect big = normal;
        big.right = normal.left + 2 * normal.width();
        big.bottom = normal.top + 2 * normal.height();
        hl::resizeWindow(w, big, ui::Dialog::kMaximized);
        // Bit 0 dates from start-up, and maximizing adds bit 1.
        EXPECT_EQ(DialogLayout.SavedSets, 3);
        // The bound is one and a half times, not exactly two, because the frame and caption do not
        // grow with the window.
        EXPECT_GT(w.StartButton.rect().left, start.left + start.left / 2);
        EXPECT_GT(w.StartButton.rect().width(), start.width() + start.width() / 2);
        hl::resizeWindow(w, normal, ui::Dialog::kRestored);
        // Exact equality: the old rectangle must return without any rounding left over from
        // scaling.
        EXPECT_EQ(w.StartButton.rect(), start);
    });
}
