// Start-up of the production program's window: template, captions, title, lists and the command
// line.
#include <atomic>

#include "platform/sys/computer_identity.h"
#include "platform/ui/headless/driver.h"
#include "platform/ui/recording_painter.h"
#include "tests/app/window/window_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

using StartUpTest = WindowTest;

// Opens the main window on the headless backend and checks what start-up leaves in its controls,
// in the global records and on disk. Whatever start-up reads, such as parameter files, screen
// size, command line and computer identity, is put in place before run(). run() posts the checks
// and then enters the modal loop, so they execute after start-up and before the window closes.
// Checks placed after run() read what outlives the modal loop. The records are reset once per
// test, not per window, so a test that opens several windows also shows that each one replaces
// what the last one left.
TEST_F(StartUpTest, EveryControlOfTheTemplateSitsAtItsRectangle) {
    CTXK461MPDlg w;
    // Dialog units as left, top, width and height: in {324, 45, 99, 55} the 99 cannot be a right
    // edge, since it is less than 324. mapDialogRect turns them into the pixels that rect()
    // reports.
    const std::pair<int, ui::RectDu> cases[] = {
        {1009, {21, 45, 99, 55}},   {1012, {324, 45, 99, 55}},  {1013, {21, 111, 99, 55}},  {1020, {324, 177, 99, 55}},
        {1022, {121, 243, 99, 55}}, {1023, {221, 243, 99, 55}}, {1024, {324, 243, 99, 55}}, {1004, {430, 261, 60, 37}},
        {1005, {501, 209, 38, 11}}, {1052, {431, 7, 179, 198}}, {1006, {436, 17, 166, 183}}, {1007, {493, 261, 60, 37}},
        {1008, {431, 223, 108, 93}}, {1001, {546, 214, 60, 37}}, {1025, {556, 261, 60, 37}}, {1026, {556, 215, 60, 37}},
        {1088, {509, 295, 50, 14}}, {1107, {566, 295, 50, 14}}, {1108, {23, 7, 20, 20}},    {1109, {439, 239, 32, 10}},
        {1110, {314, 17, 107, 26}}, {1111, {15, 13, 175, 27}},
    };
    for (const auto& [id, at] : cases) {
        // ASSERT rather than EXPECT, because the next line dereferences the item.
        ASSERT_NE(w.item(id), nullptr) << id;
        EXPECT_EQ(w.item(id)->rect(), w.mapDialogRect(at)) << id;
    }
    EXPECT_FALSE(w.item(IDC_OUT_ALL_ERR)->isVisible());
    EXPECT_FALSE(w.item(IDC_GET_HIDDEN_TO_FILE)->isVisible());
    // Slot i has the control id 1009 + i, so slot 3 is 1012. The ids have to stay consecutive for
    // this.
    for (int i = 0; i < CTXK461MPDlg::kSlots; ++i) {
        EXPECT_EQ(w.item(1009 + i), w.SlotBoxes[i]);
        EXPECT_FALSE(w.SlotBoxes[i]->isEnabled());
    }
    EXPECT_EQ(w.QcFlag, 0);
    EXPECT_EQ(w.HubPorts[15], 999);
}

TEST_F(StartUpTest, StartUpSetsCaptionsTitleIconsAndHidesWhatTheBuildDoesNotUse) {
    CTXK461MPDlg w;
    run(w, [&] {
        EXPECT_EQ(w.title(), " W5-90-V1.04.00");
        const std::pair<int, const char*> captions[] = {{1052, "Test Informations"}, {1004, "Start"}, {1026, "Settings"},
                                                        {1001, "Eject"},            {1007, "Result"}, {1025, "Get Info."},
                                                        {1109, "Lock"}};
        for (auto [id, text] : captions) EXPECT_EQ(w.item(id)->text(), text) << id;
        EXPECT_FALSE(w.item(IDC_QC)->isVisible());
        EXPECT_FALSE(w.item(IDC_QC)->isEnabled());
        EXPECT_FALSE(w.item(IDC_SETTINGS)->isVisible());
        EXPECT_FALSE(w.PictureStatic.isVisible());
        EXPECT_EQ(w.PictureIcon->id, 184);
        EXPECT_EQ(w.StartButton.Icons[0].handle->id, 130);
        EXPECT_EQ(w.StartButton.ImageAlign, COwnerDrawButton::kAlignAbove);
        EXPECT_EQ(w.SlotEdits[5].DisabledBack, ui::rgb(128, 128, 128));
        EXPECT_EQ(w.SlotEdits[5].DisabledText, ui::rgb(0, 0, 255));
        EXPECT_EQ(w.systemMenu().back().text, "&About Dravo...");
        EXPECT_EQ(w.systemMenu().back().command, IDM_ABOUTBOX);
        EXPECT_EQ(ParameterData.ParameterRootPath, ".");
        EXPECT_EQ(ParameterData.ReportPath, ".\\Reports");
        // The relative name works because SetUp makes the test's temporary folder the current one.
        EXPECT_TRUE(std::filesystem::is_directory("Reports"));
        EXPECT_EQ(DialogLayout.Busy, 0);
        // Only bit 0 is tested here. Maximizing the window adds the next bit, which makes 3.
        EXPECT_EQ(DialogLayout.SavedSets & 1, 1);
        // The date is the virtual clock's, 7 March 2026, written day first. The search starts at
        // the backslash because the folder in front is not part of this check.
        EXPECT_NE(ReportFiles.ReportFile.find("\\Report-" + ReportFiles.ComputerName + "-07-03-2026.txt"),
                  std::string::npos);
    });
}

TEST_F(StartUpTest, ASmallScreenSelectsTheSmallIcons) {
    // The limit is inclusive: a width of 640 still takes icon 133, and 641 takes 130.
    for (auto [width, icon] : {std::pair{640, 133}, std::pair{641, 130}}) {
        backend_.setScreenSize({width, 480});
        CTXK461MPDlg w;
        run(w, [] {});
        EXPECT_EQ(w.StartButton.Icons[0].handle->id, icon) << width;
        // The Eject icons follow the same choice: 136 goes with 130, and 139 with 133.
        EXPECT_EQ(w.EjectButton.Icons[0].handle->id, icon == 130 ? 136 : 139) << width;
    }
}

TEST_F(StartUpTest, AScreenOfTheDesignWidthKeepsTheTemplateGeometry) {
    // The fixture's screen is 1024 x 726, the design size, so both ratios are 1 and the start-up
    // rescale must change nothing.
    CTXK461MPDlg w;
    const ui::Rect before = w.StartButton.rect();
    run(w, [] {});
    EXPECT_EQ(w.StartButton.rect(), before);
    // NormalRects holds screen coordinates while rect() is relative to the client area, hence the
    // conversion.
    EXPECT_EQ(DialogLayout.NormalRects[LayoutIndexOf(IDC_START)],
              ClientToScreen(before, w.windowRect(), backend_.captionHeight()));
}

TEST_F(StartUpTest, TheProductionBuildListsItsOwnTypeSortedWithoutCase) {
    for (const auto& entry : std::filesystem::directory_iterator(fixtures() / "list")) {
        std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    CTXK461MPDlg w;
    run(w, [&] {
        // A failed ASSERT returns from this lambda only, so run() still closes the window.
        ASSERT_EQ(w.ParameterCombo.count(), 2);
        EXPECT_EQ(w.ParameterCombo.itemText(0), "A_line.ini");
        EXPECT_EQ(w.ParameterCombo.itemText(1), "b_line.ini");
        EXPECT_EQ(w.ParameterCombo.currentSelection(), 0);
        // The path is the root ".", a backslash and the selected item's text.
        EXPECT_EQ(ParameterData.ParameterFilePath, ".\\A_line.ini");
    });
}

TEST_F(StartUpTest, WithoutParameterFilesThePathIsTheFolderAlone) {
    CTXK461MPDlg w;
    run(w, [&] {
        EXPECT_EQ(w.ParameterCombo.count(), 0);
        // With nothing selected the name part is empty, so "." and the backslash are all that
        // remain.
        EXPECT_EQ(ParameterData.ParameterFilePath, ".\\");
    });
}

TEST_F(StartUpTest, TheCommandLineFixesTheFileOrLeavesOneErrorLine) {
    writeParameterFile("W5.ini", "W5_MP_21");
    // This folder also serves the last case: INI:sub names something that exists but is not a
    // file, and must fail like a missing one.
    std::filesystem::create_directories("sub");
    writeParameterFile("sub/line.ini", "W5_MP_21");
    struct Case {
        std::string argument;
        bool ok;
        std::vector<std::string> lines;
        std::string path;
    };
    // Blanks around the argument are dropped, but the INI: prefix is case-sensitive. The file name
    // is what follows the last backslash, or the whole path if there is none. A failing case
    // expects an empty path although the case before it may have left one in ParameterData:
    // "ini:W5.ini" runs right after a case that ended with "W5.ini".
    const Case cases[] = {
        {"INI:.\\sub\\line.ini", true, {"Path: .\\sub\\line.ini", "Filename: line.ini"}, ".\\sub\\line.ini"},
        {"  INI:W5.ini\t", true, {"Path: W5.ini", "Filename: W5.ini"}, "W5.ini"},
        {"ini:W5.ini", false, {"ERROR : input argv"}, ""},
        {"INI:missing.ini", false, {"ERROR : Can't find ini file"}, ""},
        {"INI:sub", false, {"ERROR : Can't find ini file"}, ""},
    };
    for (const Case& c : cases) {
        CTXK461MPDlg w;
        // Only the argument after the program name counts. Were the third one used, the expected
        // lines and path would differ.
        w.SetCommandLine({"txk461mp-w5", c.argument, "INI:ignored.ini"});
        run(w, [&] {
            EXPECT_EQ(w.InfoList.items(), c.lines) << c.argument;
            EXPECT_EQ(ParameterData.ParameterFilePath, c.path) << c.argument;
            EXPECT_FALSE(w.ParameterCombo.isVisible());
            EXPECT_FALSE(w.ParameterCombo.isEnabled());
            EXPECT_FALSE(w.item(IDC_LOCK)->isVisible());
        });
        // The debug lines pile up over the cases, but the arguments differ and whole lines are
        // compared, so each count is 1. The line carries the argument as given, blanks included.
        EXPECT_EQ(debugCount("argv[1]=" + c.argument), 1) << c.argument;
    }
}

TEST_F(StartUpTest, TheBuildTagIsPaintedInBlueArialIntoItsStatic) {
    CTXK461MPDlg w;
    // Called directly, without run(), so the painting must not depend on start-up having taken
    // place.
    w.OnPaint();
    auto strings = hl::paint(w.BuildTagStatic).opsOf(ui::PaintOp::String);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].text, "05 W5");
    EXPECT_EQ(strings[0].from, (ui::Point{0, 0}));
    EXPECT_EQ(strings[0].color, ui::rgb(0, 0, 255));
    EXPECT_EQ(strings[0].font.face, "Arial");
    EXPECT_EQ(strings[0].font.height, 48);
}

TEST_F(StartUpTest, TheEjectBatchFileIsWrittenByteForByteIntoAPrivateFolder) {
    CTXK461MPDlg w;
    run(w, [] {});
    // SetUp points TMPDIR at dir_, which is why the folder appears there.
    const std::filesystem::path folder = dir_ / "TXK461MPDlg";
    const std::string f = folder.string();
    EXPECT_EQ(EjectBatchPath, f + "/EjectDrv.bat");
    EXPECT_EQ(RunState.EjectResultPath, f + "/TEjectResult.txt");
    // The script sets its first argument aside and shifts, then loops over the rest until one is
    // empty. It adds the colon itself, so G becomes "unmount.exe G:". "if errorlevel 10" holds for
    // 10 and above, and ERRVAR is never set back to 0, so one failed drive makes the final message
    // FAIL.
    EXPECT_EQ(readText(folder / "EjectDrv.bat"),
              "TITLE SIMPLY_EJECT\n@echo off\nset MSG_ARG=%1\nset ERRVAR=0\nshift\n:START\nIF \"%1\"==\"\" goto END\n" +
                  f + "\\sync.exe %1\n" + f + "\\unmount.exe %1:\n" + f +
                  "\\DevEject.exe -EjectDrive:%1:\nif errorlevel 10 (SET ERRVAR=1)\nshift\ngoto START\n:END\nCLS\n"
                  "ECHO Eject Result :\nECHO " +
                  std::string(70, '=') +
                  "\nif %ERRVAR%==1 ECHO FAIL : Please click Eject Button again\nif %ERRVAR%==0 ECHO OK\nPAUSE\n\n");
    const auto perms = std::filesystem::status(folder).permissions();
    // The mask keeps the nine read, write and execute bits, which must equal 0700.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

// A folder others may only read is made private and used; one others could have written into,
// or a link, is refused with an error line and gets no batch file.
TEST_F(StartUpTest, AnEjectFolderOthersCouldWriteIntoOrALinkIsRefused) {
    namespace fs = std::filesystem;
    using fs::perms;
    const fs::path folder = dir_ / "TXK461MPDlg";
    struct Case {
        const char* what;
        perms mode;
        bool used;
    };
    const Case cases[] = {
        {"readable by all", perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                perms::others_exec, true},
        {"writable by all", perms::all, false},
        {"writable by the group", perms::owner_all | perms::group_all, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case without the batch file of the previous one, which would upset the check
        // for EjectDrv.bat below.
        fs::remove_all(folder);
        fs::create_directory(folder);
        // Set in a separate step because the process's umask would trim the mode of a newly
        // created folder.
        fs::permissions(folder, c.mode);
        CTXK461MPDlg w;
        run(w, [&] {
            // The first case fills this global path, so the two refusals also show that it is
            // emptied again.
            EXPECT_EQ(!EjectBatchPath.empty(), c.used);
            const auto items = w.InfoList.items();
            EXPECT_EQ(std::count(items.begin(), items.end(),
                                 "ERROR : " + folder.string() + " is not a folder of this user alone"),
                      c.used ? 0 : 1);
        });
        EXPECT_EQ(fs::exists(folder / "EjectDrv.bat"), c.used);
        if (c.used) {
            EXPECT_EQ(fs::status(folder).permissions() & perms::all, perms::owner_all);
        }
    }
    // The name has to be free before the link can take it.
    fs::remove_all(folder);
    fs::create_directory(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", folder);
    CTXK461MPDlg w;
    run(w, [] {});
    EXPECT_TRUE(EjectBatchPath.empty());
    // Looks in the link's target, where a batch file written through the link would have ended up.
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "EjectDrv.bat"));
}

// A link planted under the batch file's name is replaced, never written through.
TEST_F(StartUpTest, ALinkPlantedAsTheBatchFileIsNotFollowed) {
    namespace fs = std::filesystem;
    const fs::path folder = dir_ / "TXK461MPDlg";
    fs::create_directory(folder);
    // With mode 0700 the folder itself is accepted, so start-up gets as far as writing the batch
    // file.
    fs::permissions(folder, fs::perms::owner_all);
    std::ofstream(dir_ / "target.txt") << "keep";
    fs::create_symlink(dir_ / "target.txt", folder / "EjectDrv.bat");
    CTXK461MPDlg w;
    run(w, [] {});
    EXPECT_EQ(readText(dir_ / "target.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(folder / "EjectDrv.bat"));
    EXPECT_EQ(readText(folder / "EjectDrv.bat").rfind("TITLE SIMPLY_EJECT\n", 0), 0u);
}

TEST_F(StartUpTest, TheParameterChoiceFollowsTheListUnlessLocked) {
    writeParameterFile("a.ini", "W5_MP_21");
    writeParameterFile("b.ini", "W5_MP_21");
    CTXK461MPDlg w;
    run(w, [&] {
        hl::choose(w, IDC_PARAMETER_COMBO, 1);
        EXPECT_EQ(ParameterData.ParameterFilePath, ".\\b.ini");
        hl::click(w, IDC_LOCK);
        EXPECT_EQ(w.LockFlag, 1);
        EXPECT_FALSE(w.ParameterCombo.isEnabled());
        // Goes to the control itself while it is locked. The path must stay at b.ini.
        w.ParameterCombo.choose(0);
        EXPECT_EQ(ParameterData.ParameterFilePath, ".\\b.ini");
        hl::click(w, IDC_LOCK);
        EXPECT_TRUE(w.ParameterCombo.isEnabled());
    });
}

TEST_F(StartUpTest, TheAboutItemOfTheSystemMenuOpensTheAboutBox) {
    CTXK461MPDlg w;
    bool sawAbout = false;
    run(w, [&] {
        // Has to be posted before onSysCommand, which does not return until the box is closed. The
        // box's own modal loop then runs this and closes it.
        w.postToSelf([&] {
            sawAbout = hl::topDialog() != &w;
            hl::topDialog()->endDialog(ui::IDOK);
        });
        // Windows uses the low four bits of a system command internally, so the handler must mask
        // them off before comparing.
        w.onSysCommand(IDM_ABOUTBOX | 0x3);
    });
    EXPECT_TRUE(sawAbout);
}

namespace {

// Names that come only after `failures` failed queries.
class LateNames : public plat::ComputerIdentity {
public:
    explicit LateNames(int failures) : failures_(failures) {}
    int query(plat::ComputerNames& names) override {
        // The old value is compared: with 3 the queries see 3, 2 and 1 and fail, and the fourth
        // sees 0 and succeeds, as do all later ones.
        if (failures_-- > 0) return 1;
        names.computer = "LINE7";
        names.group = "WORKGROUP";
        return 0;
    }

private:
    // Atomic, so the count stays right if the queries come from another thread.
    std::atomic<int> failures_;
};

}  // namespace

TEST_F(StartUpTest, TheComputerNameIsWaitedForBehindTheWaitDialogOrTheProgramEnds) {
    struct Case {
        int failures;
        bool named;
    };
    // No failure and 3 failures are waited out, while 31 are too many and end the program.
    for (const Case& c : {Case{0, true}, Case{3, true}, Case{31, false}}) {
        SCOPED_TRACE(c.failures);
        LateNames names(c.failures);
        // Declared after names, so it is destroyed first and never refers to a dead object.
        plat::ScopedComputerIdentity scoped(names);
        // The backend does not answer by itself, so the reply must be queued before the box opens.
        if (!c.named) backend_.answerNextMessageBox(plat::IDOK);
        // The backend keeps the boxes of earlier cases, so only the difference belongs to this
        // one.
        const size_t boxesBefore = backend_.messageBoxes().size();
        CTXK461MPDlg w;
        run(w, [] {});
        // The last case also shows that LINE7, left in ReportFiles by the case before, is cleared.
        EXPECT_EQ(ReportFiles.ComputerName, c.named ? "LINE7" : "");
        const auto boxes = backend_.messageBoxes();
        EXPECT_EQ(boxes.size() - boxesBefore, c.named ? 0u : 1u);
        if (!c.named) {
            EXPECT_EQ(boxes.back().text, "Cannot get computer name, Program will exit!");
        }
    }
}
