/*
 * Runs the small dialogs on the headless UI driver and checks how they end and what they leave in
 * their members. doModal blocks, so a test queues its clicks and checks with postToSelf beforehand
 * and they run inside the dialog's own loop. The number lookup reads its list files by relative
 * name, which is why those tests move into a temporary working folder.
 */
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/controls/about_dlg.h"
#include "app/controls/eco_number_dlg.h"
#include "app/controls/initial_wait_dlg.h"
#include "app/controls/password_dlg.h"
#include "platform/sys/debug.h"
#include "platform/ui/headless/driver.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;
using ui::loop;

using SmallDialogsTest = UiTest;

// The posted step first lets timer 1 run for 30 ms, with the dialog still open and its result
// negative, meaning not yet ended. Then it starts the close timer, which must end the dialog and
// remove itself.
TEST_F(SmallDialogsTest, TimerTwoHundredClosesTheWaitDialogAndOtherTimersDoNot) {
    CInitialWaitDlg dlg;
    std::vector<std::string> debug;
    plat::setDebugEnabled(true);
    plat::installDebugSink([&](const std::string& line) { debug.push_back(line); });
    bool openAfterOtherTimer = false;
    dlg.postToSelf([&] {
        dlg.setTimer(1, 10);
        uint32_t start = clock_.tickMs();
        loop().pumpUntil([&] { return clock_.tickMs() - start >= 30; });
        openAfterOtherTimer = dlg.isOpen() && dlg.result() < 0;
        dlg.killTimer(1);
        dlg.setTimer(CInitialWaitDlg::kCloseTimer, 50);
    });
    EXPECT_EQ(dlg.doModal(), ui::IDCANCEL);
    // The sink refers to the local list, so it is removed before the list goes out of scope.
    plat::installDebugSink(nullptr);
    plat::setDebugEnabled(false);
    EXPECT_TRUE(openAfterOtherTimer);
    EXPECT_FALSE(loop().hasTimer(&dlg, CInitialWaitDlg::kCloseTimer));
    EXPECT_EQ(debug, (std::vector<std::string>{"ThreadFun_Wait_GetGroupName : OnTime close win"}));
    EXPECT_EQ(dlg.item(1041)->text(), "Please Wait .....");
}

// Covers work that finishes before doModal. In the first half the timer is still waiting when the
// run starts. In the second it has already fired, so the run can end just because the dialog
// remembered it.
TEST_F(SmallDialogsTest, TheWaitDialogClosesWhenItsWorkEndedBeforeItOpened) {
    CInitialWaitDlg dlg;
    // join makes sure the timer is set before doModal is called.
    std::thread([&] { loop().setTimer(&dlg, CInitialWaitDlg::kCloseTimer, 50); }).join();
    // the timer fires in the dialog's own run
    EXPECT_EQ(dlg.doModal(), ui::IDCANCEL);
    // and also when something pumped before the run began
    std::thread([&] { loop().setTimer(&dlg, CInitialWaitDlg::kCloseTimer, 50); }).join();
    // Waits until the timer is gone, so that the next run cannot be closed by it.
    loop().pumpUntil([&] { return !loop().hasTimer(&dlg, CInitialWaitDlg::kCloseTimer); });
    EXPECT_EQ(dlg.doModal(), ui::IDCANCEL);
}

TEST_F(SmallDialogsTest, TheCloseButtonEndsTheWaitDialog) {
    CInitialWaitDlg dlg;
    dlg.postToSelf([&] { dlg.onClose(); });
    EXPECT_EQ(dlg.doModal(), ui::IDCANCEL);
}

// The working folder belongs to the whole process, so it is saved and put back. The process id in
// the folder name keeps parallel runs apart.
class EcoLookupTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        previous_ = std::filesystem::current_path();
        folder_ = std::filesystem::temp_directory_path() / ("eco-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        // Answers message boxes automatically, as a failed lookup shows one and nobody is there to
        // close it.
        backend_.setAutoAnswer(true);
    }
    void TearDown() override {
        // Leaves the folder before deleting it.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
        UiTest::TearDown();
    }
    static void write(const std::string& name, const std::string& content) { std::ofstream(name) << content; }
    // Fills the edit and calls the lookup directly, without a modal run.
    std::string lookup(CEcoNumberDlg& dlg, const std::string& number) {
        dlg.item(CEcoNumberDlg::kEcoEdit)->setText(number);
        return dlg.LookupParameterFile();
    }
    std::filesystem::path previous_, folder_;
};

// A row is split at its last comma and trimmed: "Lot,7 ,  a.ini" is name "Lot,7" and file "a.ini".
// The first match wins, so "LOT,7" further down is not reached, and EntryName keeps the spelling
// of the list. The blank first line is skipped.
TEST_F(EcoLookupTest, ANumberMatchingANameInAnotherCaseSelectsItsFileAfterTheLastComma) {
    write("RQ5-MP.ini", "\r\nA100 , mp-a.ini\r\nLot,7 ,  a.ini\r\nLOT,7,later.ini\r\n");
    write("RQ5-QC.ini", "ECO-7B,qc.ini\n");
    CEcoNumberDlg dlg;
    // Selects the list: RQ5-MP.ini for 1, RQ5-QC.ini for 0.
    dlg.ProductionRun = 1;
    EXPECT_EQ(lookup(dlg, "lot,7"), ".\\a.ini");
    EXPECT_EQ(dlg.EntryName, "Lot,7");
    EXPECT_EQ(lookup(dlg, "a100"), ".\\mp-a.ini");
    dlg.ProductionRun = 0;
    EXPECT_EQ(lookup(dlg, "eco-7b"), ".\\qc.ini");
    EXPECT_TRUE(backend_.messageBoxes().empty());
}

// An absent list file is treated like an unknown number: an empty result and one message box for
// each lookup.
TEST_F(EcoLookupTest, ANumberWithoutAMatchOrWithoutAFileShowsTheMessageAndLeavesTheFileEmpty) {
    write("RQ5-QC.ini", "A100,qc.ini\n");
    CEcoNumberDlg dlg;
    EXPECT_EQ(lookup(dlg, "B200"), "");
    EXPECT_EQ(dlg.ParameterFile, "");
    dlg.ProductionRun = 1;  // no RQ5-MP.ini
    EXPECT_EQ(lookup(dlg, "A100"), "");
    auto boxes = backend_.messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "EcoNumber not found!");
}

TEST_F(EcoLookupTest, OkLooksUpTheTypedNumberAndCancelForgetsTheFile) {
    write("RQ5-QC.ini", "A100,qc.ini\n");
    CEcoNumberDlg dlg;
    dlg.postToSelf([&] {
        hl::type(dlg, CEcoNumberDlg::kEcoEdit, "a100");
        hl::click(dlg, ui::IDOK);
    });
    EXPECT_EQ(dlg.doModal(), ui::IDOK);
    EXPECT_EQ(dlg.EcoNumber, "a100");
    EXPECT_EQ(dlg.ParameterFile, ".\\qc.ini");
    // The same dialog is run again, so the file found by the first run is there for Cancel to
    // clear.
    dlg.postToSelf([&] { hl::click(dlg, ui::IDCANCEL); });
    EXPECT_EQ(dlg.doModal(), ui::IDCANCEL);
    EXPECT_EQ(dlg.ParameterFile, "");
}

// 18 characters are typed and the first 16 kept, so "GH" is lost. Return ends the dialog like OK.
TEST_F(SmallDialogsTest, ThePasswordDialogTakesItsTextsFromTheStringTableAndAtMostSixteenCharacters) {
    CPasswordDlg dlg;
    dlg.postToSelf([&] {
        EXPECT_EQ(dlg.title(), "Password");
        EXPECT_EQ(dlg.item(1070)->text(), "Please input password.");
        EXPECT_EQ(dlg.item(1069)->text(), "Password:");
        EXPECT_EQ(dlg.item(ui::IDCANCEL)->text(), "Cancel");
        hl::type(dlg, CPasswordDlg::kPasswordEdit, "0123456789ABCDEFGH");
        hl::pressKey(ui::vk::Return);
    });
    EXPECT_EQ(dlg.doModal(), ui::IDOK);
    EXPECT_EQ(dlg.Password, "0123456789ABCDEF");
}

TEST_F(SmallDialogsTest, TheAboutBoxShowsTheProgramNameAndEndsWithItsButton) {
    CAboutDlg dlg;
    EXPECT_EQ(dlg.title(), "關於 TXK461MP");
    dlg.postToSelf([&] { hl::click(dlg, ui::IDOK); });
    EXPECT_EQ(dlg.doModal(), ui::IDOK);
    bool named = false;
    // The name is looked for by its text among the controls, so the test does not depend on an id.
    for (auto* c : dlg.controls()) {
        named |= c->text() == "TXK461MP Version 1.0";
    }
    EXPECT_TRUE(named);
    EXPECT_EQ(dlg.item(ui::IDOK)->text(), "確定");
}
