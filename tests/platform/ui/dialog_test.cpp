/*
 * Checks how dialogs run modally, take input and accept calls from other threads. A typical test
 * sets a hook that runs as the dialog initialises; the hook presses keys or posts a call to the
 * event loop, and the modal run then handles these and ends. A hook must arrange for that end,
 * since doModal() blocks until the dialog is ended or the loop quits. Tests that open no dialog
 * pump the loop themselves.
 */
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless/driver.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;
using ui::loop;

namespace {

// A dialog of the system's kind: a few controls, commands logged.
class SampleDialog : public ui::Dialog {
public:
    // Ids 1004, 1001 and 1109 write their commands to the log. OK has no handler here, so the
    // tests that click it rely on the dialog's own treatment of that id.
    SampleDialog() : Dialog({"Sample", "Times New Roman", 8, {0, 0, 200, 100}}) {
        add(start, 1004, {10, 10, 60, 37}, "Start", ui::ws::TabStop);
        add(eject, 1001, {80, 10, 60, 37}, "Eject");
        add(lock, 1109, {10, 60, 32, 10}, "Lock", ui::bs::AutoCheckBox | ui::ws::TabStop);
        add(info, 1006, {100, 50, 90, 40}, {}, ui::ws::Border);
        // This button is created by the dialog and has no member, so it is reached by its id. It
        // is also the default button that Enter clicks.
        create<ui::Button>(ui::IDOK, {150, 80, 40, 14}, "OK", ui::bs::DefPushButton);
        for (int id : {1004, 1001, 1109}) {
            onClicked(id, [this, id] { commands.push_back(id); });
        }
    }
    // Runs within doModal(), before posted calls are handled. Input belongs in a call posted from
    // atInit, so that it meets a dialog already in its modal run.
    bool onInitDialog() override {
        ++inits;
        if (atInit) {
            atInit();
        }
        return true;
    }
    void onDeviceChange(uint32_t event, uint32_t) override {
        events.push_back(event);
        // Kept so that a test can compare it with its own thread.
        eventThread = std::this_thread::get_id();
    }

    ui::Button start, eject;
    ui::CheckBox lock;
    ui::ListBox info;
    std::vector<int> commands;
    std::vector<uint32_t> events;
    std::thread::id eventThread;
    int inits = 0;
    std::function<void()> atInit;
};

}  // namespace

using DialogTest = UiTest;

TEST_F(DialogTest, ControlsSitAtTheirDialogUnitRectanglesInPixels) {
    SampleDialog dlg;
    // Times New Roman 8 point: base units 5 x 13.
    EXPECT_EQ(dlg.baseUnits().x, 5);
    EXPECT_EQ(dlg.baseUnits().y, 13);
    // Left is 10 x 5 / 4 = 12.5, rounded to 13, and top 10 x 13 / 8 = 16.25, giving 16. The far
    // edges come from 70 and 47 units: 87.5 gives 88 and 76.375 gives 76.
    EXPECT_EQ(dlg.start.rect(), (ui::Rect{13, 16, 88, 76}));
    EXPECT_EQ(dlg.clientSize(), (ui::Size{250, 163}));
    EXPECT_EQ(dlg.item(1006), &dlg.info);
    EXPECT_EQ(dlg.item(4711), nullptr);
}

TEST_F(DialogTest, ModalRunEndsWithTheResultOfTheButtonThatEndedIt) {
    SampleDialog dlg;
    dlg.atInit = [&] { loop().post([&] { hl::click(dlg, ui::IDOK); }); };
    EXPECT_EQ(dlg.doModal(), ui::IDOK);
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_FALSE(dlg.isOpen());
}

TEST_F(DialogTest, NestedModalRunsEndInnermostFirstAndTheOuterDialogTakesNoInputMeanwhile) {
    SampleDialog outer, inner;
    int innerResult = 0;
    // Starts as true, so the check below also fails if the inner call never ran.
    bool outerClickTaken = true;
    outer.atInit = [&] {
        loop().post([&] {
            // Blocks inside a call of the outer run until the inner dialog ends; the click on the
            // outer OK comes after that and can then succeed.
            innerResult = inner.doModal();
            hl::click(outer, ui::IDOK);
        });
    };
    inner.atInit = [&] {
        loop().post([&] {
            // The outer dialog lies under a modal one, so the click is turned away and its command
            // log stays empty.
            outerClickTaken = hl::click(outer, 1004);
            EXPECT_EQ(hl::topDialog(), &inner);
            inner.endDialog(ui::IDCANCEL);
        });
    };
    EXPECT_EQ(outer.doModal(), ui::IDOK);
    EXPECT_EQ(innerResult, ui::IDCANCEL);
    EXPECT_FALSE(outerClickTaken);
    EXPECT_TRUE(outer.commands.empty());
}

// An end given before the run is remembered: doModal() returns that result without initialising
// the dialog, which is why inits stays 0.
TEST_F(DialogTest, ADialogEndedBeforeItsRunBeginsEndsTheRunAtOnce) {
    SampleDialog dlg;
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        dlg.endDialog(ui::IDCANCEL);
        ended = true;
    });
    // Pumps before joining, because the worker's call may need this thread to serve it.
    loop().pumpUntil([&] { return ended.load(); });
    worker.join();
    EXPECT_EQ(dlg.doModal(), ui::IDCANCEL);
    EXPECT_EQ(dlg.inits, 0);
}

// The quit is posted in the inner run, yet it ends both runs, and each returns -1 in place of a
// button id.
TEST_F(DialogTest, QuitEndsNestedModalRunsWithMinusOne) {
    SampleDialog outer, inner;
    int innerResult = 0;
    outer.atInit = [&] { loop().post([&] { innerResult = inner.doModal(); }); };
    inner.atInit = [&] { loop().post([] { loop().quit(); }); };
    EXPECT_EQ(outer.doModal(), -1);
    EXPECT_EQ(innerResult, -1);
}

TEST_F(DialogTest, ClicksReachOnlyEnabledVisibleControls) {
    SampleDialog dlg;
    dlg.atInit = [&] {
        loop().post([&] {
            dlg.eject.enable(false);
            dlg.start.show(false);
            EXPECT_FALSE(hl::click(dlg, 1001));
            EXPECT_FALSE(hl::click(dlg, 1004));
            // Three clicks take the box from 0 to 1, back to 0 and to 1 again, with a command
            // logged for each click.
            EXPECT_TRUE(hl::click(dlg, 1109));
            EXPECT_TRUE(hl::click(dlg, 1109));
            EXPECT_TRUE(hl::click(dlg, 1109));
            dlg.endDialog(0);
        });
    };
    dlg.doModal();
    EXPECT_EQ(dlg.commands, (std::vector<int>{1109, 1109, 1109}));
    EXPECT_EQ(dlg.lock.check(), 1);
}

// A key in the table gives its command directly, without going through the button, so a disabled
// or hidden button does not stop it. 'X' has no entry and leaves no trace in the log.
TEST_F(DialogTest, AcceleratorsGiveTheirCommandWhetherOrNotTheButtonIsEnabledOrVisible) {
    SampleDialog dlg;
    dlg.setAccelerators({{'S', 1001}, {ui::vk::Return, 1004}, {ui::vk::Space, 1004}});
    dlg.eject.enable(false);
    dlg.start.show(false);
    dlg.atInit = [&] {
        hl::pressKey('S');
        hl::pressKey(ui::vk::Return);
        hl::pressKey('X');
        hl::pressKey(ui::vk::Space);
        // Posted after the keys, so they are handled before the dialog ends.
        loop().post([&] { dlg.endDialog(0); });
    };
    dlg.doModal();
    EXPECT_EQ(dlg.commands, (std::vector<int>{1001, 1004, 1004}));
}

TEST_F(DialogTest, KeysAreNotTranslatedWhileAWaitOfTheSystemPumps) {
    SampleDialog dlg;
    dlg.setAccelerators({{ui::vk::Return, 1004}});
    // Takes the place of the logging handler for 1001, so that id does not show up in the log.
    dlg.onClicked(1001, [&] {
        {
            hl::pressKey(ui::vk::Return);  // during the wait: dropped
            bool waited = false;
            loop().post([&] { waited = true; });
            // This inner pump takes the first Return from the queue without looking at the
            // accelerators. The second one is pressed after the wait and reaches the modal run, so
            // 1004 is logged once, not twice.
            loop().pumpUntil([&] { return waited; });
        }
        hl::pressKey(ui::vk::Return);  // back in the modal run: translated
        loop().post([&] { dlg.endDialog(0); });
    });
    dlg.atInit = [&] { loop().post([&] { hl::click(dlg, 1001); }); };
    dlg.doModal();
    EXPECT_EQ(dlg.commands, (std::vector<int>{1004}));
}

// The same dialog object runs twice, each time with a fresh result. Escape gives IDCANCEL although
// the dialog has no Cancel button.
TEST_F(DialogTest, WithoutAcceleratorsEnterClicksTheDefaultButtonAndEscapeCancels) {
    SampleDialog dlg;
    dlg.atInit = [] { hl::pressKey(ui::vk::Return); };
    EXPECT_EQ(dlg.doModal(), ui::IDOK);
    dlg.atInit = [] { hl::pressKey(ui::vk::Escape); };
    EXPECT_EQ(dlg.doModal(), ui::IDCANCEL);
}

// The dialog is not open here: posting needs the object, not a modal run. The thread can be joined
// before the loop is pumped, so a post does not wait for its delivery, and the order of the two
// events is kept.
TEST_F(DialogTest, DeviceChangesPostedFromAnyThreadArriveOnTheUserInterfaceThread) {
    SampleDialog dlg;
    std::thread([&] {
        dlg.postDeviceChange(0x8000, 0);
        dlg.postDeviceChange(0x8004, 0);
    }).join();
    loop().pumpUntil([&] { return dlg.events.size() == 2; });
    EXPECT_EQ(dlg.events, (std::vector<uint32_t>{0x8000, 0x8004}));
    EXPECT_EQ(dlg.eventThread, std::this_thread::get_id());
}

// The message is still queued when its dialog is destroyed. Pumping must discard it and not call
// into freed memory; true means that the loop has not quit.
TEST_F(DialogTest, MessagesPostedToADialogThatIsGoneAreDropped) {
    auto dlg = std::make_unique<SampleDialog>();
    dlg->postDeviceChange(0x8000, 0);
    dlg.reset();
    EXPECT_TRUE(loop().pumpPending());
}

TEST_F(DialogTest, ControlChangesFromWorkerThreadsRunOnTheUserInterfaceThread) {
    SampleDialog dlg;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        dlg.info.addString("line from a worker");
        dlg.start.setText("Busy");
        done = true;
    });
    // The loop is served until the worker is done, and the join comes last. If a control call
    // waits for this thread, joining first would leave both waiting.
    loop().pumpUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(dlg.info.itemText(0), "line from a worker");
    EXPECT_EQ(dlg.start.text(), "Busy");
}

TEST_F(DialogTest, TheSystemSizingTheWindowReachesOnSizeWithItsType) {
    struct Sized : SampleDialog {
        std::vector<std::array<int, 3>> sizes;
        void onSize(int type, int width, int height) override { sizes.push_back({type, width, height}); }
    } dlg;
    // The dialog already has the size 250 x 163 and is in the restored state, so a new position
    // alone reports nothing.
    hl::resizeWindow(dlg, ui::Rect::fromSize(10, 10, 250, 163), ui::Dialog::kRestored);  // moved only
    hl::resizeWindow(dlg, ui::Rect::fromSize(0, 0, 1024, 700), ui::Dialog::kMaximized);
    // The size is unchanged, but the new type is enough for a report.
    hl::resizeWindow(dlg, ui::Rect::fromSize(0, 0, 1024, 700), ui::Dialog::kMinimized);
    using S = std::vector<std::array<int, 3>>;
    EXPECT_EQ(dlg.sizes, (S{{ui::Dialog::kMaximized, 1024, 700}, {ui::Dialog::kMinimized, 1024, 700}}));
    EXPECT_EQ(dlg.windowRect(), (ui::Rect{0, 0, 1024, 700}));
}

TEST_F(DialogTest, SystemMenuCommandsReachTheWindowOnlyWhenTheMenuHasThem) {
    struct WithMenu : SampleDialog {
        // Hides the base class's log of the same name, so the check below sees system menu
        // commands only.
        std::vector<int> commands;
        void onSysCommand(int command) override { commands.push_back(command); }
    } dlg;
    dlg.appendSystemMenu({0, {}});
    dlg.appendSystemMenu({0x10, "&About..."});
    EXPECT_TRUE(hl::sysCommand(dlg, 0x10));
    EXPECT_FALSE(hl::sysCommand(dlg, 0x20));
    // The entry with id 0 and no text was added above, yet it cannot be chosen as a command.
    EXPECT_FALSE(hl::sysCommand(dlg, 0));
    EXPECT_EQ(dlg.commands, (std::vector<int>{0x10}));
}
