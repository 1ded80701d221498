// The Eject button: every drive that has not failed, and none whose job still runs.
#include "tests/app/window/window_fixture.h"

namespace ui = plat::ui;

using EjectTest = WindowTest;

// Presses Eject in three situations and reads the mask of drive letters still present to see which
// drives went. OnEject starts its work through the shell and returns, so a test calls
// waitForStarted before it reads the mask. The cases are an idle window with three drives, one
// with no drives, and a run that is interrupted twice, through the backend's text and dialog
// hooks.
TEST_F(EjectTest, WithoutARunEveryDriveFoundIsEjected) {
    attach(3);
    // Without a drive present here, the zero mask at the end would prove nothing.
    ASSERT_NE(plat::storage::backend().presentLetters(), 0u);
    CTXK461MPDlg w;
    run(w, [&] {
        w.OnEject();
        plat::shell::waitForStarted();
        EXPECT_TRUE(w.StartButton.isEnabled());
        EXPECT_TRUE(w.EjectButton.isEnabled());
    });
    EXPECT_EQ(plat::storage::backend().presentLetters(), 0u);
    EXPECT_EQ(w.InfoList.items(), (std::vector<std::string>{"Start eject ...", "Eject finished"}));
    EXPECT_TRUE(plat::shell::lastEjectSucceeded());
}

TEST_F(EjectTest, WithoutDrivesItSaysSo) {
    attach(0);
    CTXK461MPDlg w;
    run(w, [&] {
        backend_.answerNextMessageBox(plat::IDOK);
        w.OnEject();
        EXPECT_TRUE(w.StartButton.isEnabled());
        EXPECT_TRUE(w.EjectButton.isEnabled());
    });
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"No drive found!"}));
}

TEST_F(EjectTest, DuringARunItKeepsTheDrivesOfRunningJobsAndOfFailedSlots) {
    attach(2);
    copyFixture("mp.ini", "mp.ini");
    setKey("mp.ini", "TestItemOption", "Do HW Lock test", "1");
    CTXK461MPDlg w;
    uint32_t whileTesting = 0, atLockPrompt = 0;
    bool startEnabled = true;
    backend_.onText = [&](ui::Control& c) {
        // The mask doubles as a once-only flag: the first hit leaves it nonzero because both
        // drives are still there.
        if (whileTesting != 0 || c.text().find("Testing...") == std::string::npos) return;
        w.OnEject();  // both jobs run: nothing is ejected
        plat::shell::waitForStarted();
        whileTesting = plat::storage::backend().presentLetters();
        startEnabled = w.StartButton.isEnabled();
    };
    backend_.onOpened = [&](ui::Dialog& dialog) {
        if (atLockPrompt != 0 || dynamic_cast<ui::MessageBoxDialog*>(&dialog) == nullptr) return;
        // The test jobs have ended; slot 0 failed, slot 1 passed.
        SlotTable.Slots[0].WorkResult = 0x1100;
        SlotTable.Slots[1].WorkResult = 0;
        w.OnEject();
        plat::shell::waitForStarted();
        atLockPrompt = plat::storage::backend().presentLetters();
    };
    // One reply for the lock prompt and one for the unlock prompt.
    answer(2);
    run(w, [&] { w.OnStart(); });
    // The hooks hold references to locals of this test, so they are taken out before those go.
    backend_.onText = nullptr;
    backend_.onOpened = nullptr;
    const uint32_t d = plat::storage::letterBit('D'), e = plat::storage::letterBit('E');
    EXPECT_EQ(whileTesting, d | e);
    EXPECT_FALSE(startEnabled);
    // E has gone and D stays, because slot 0 holds a nonzero WorkResult.
    EXPECT_EQ(atLockPrompt, d);
}
