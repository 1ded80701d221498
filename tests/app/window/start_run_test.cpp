// Start runs of the production program on emulated drives: settle waits, phases, counters, log
// lines, the replug prompt, the lock-test chain and what a quit leaves.
#include "output/result_counters.h"
#include "emulator/factory.h"
#include "engine/preformat/preformat.h"
#include "platform/fs/fs.h"
#include "platform/ui/headless/driver.h"
#include "tests/app/window/window_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

namespace {

// Calls fn once, ms after it is armed, from the loop.
class Poke : public ui::TimerTarget {
public:
    // Arming again before the timer has fired replaces the function that waits. The timer always
    // has the number 1, so one Poke holds one pending call.
    void arm(uint32_t ms, std::function<void()> fn) {
        fn_ = std::move(fn);
        ui::loop().setTimer(this, 1, ms);
    }
    void onTimer(int id) override {
        // The timer is stopped before the call, because fn_ may itself run the loop for a while
        // and must not be entered a second time.
        ui::loop().killTimer(this, id);
        fn_();
    }
    // The loop knows this object by its address, so a Poke that ends before it fires must take its
    // timer out.
    ~Poke() { ui::loop().killTimers(this); }

private:
    std::function<void()> fn_;
};

}  // namespace

class StartRunTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        copyFixture("mp.ini", "mp.ini");
    }
    // The last text each slot box showed before it was emptied: the job's result.
    std::vector<std::string> results() const {
        std::vector<std::string> lines;
        for (const std::string& line : traced("slot ")) {
            if (line.find(": Drive: ") != std::string::npos) lines.push_back(line);
        }
        return lines;
    }
    // Counts the line ends in all production logs of the folder. The name must begin with the
    // prefix, so a file called "QCLOGFILE-..." is passed over.
    int logLines() const {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "Reports")) {
            if (entry.path().filename().string().rfind("LOGFILE-", 0) != 0) continue;
            std::string text = readText(entry.path());
            // The next search starts two characters on, behind the pair just counted.
            for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
        }
        return n;
    }
};

TEST_F(StartRunTest, AProductionStartShowsCountsAndLogsEverySlot) {
    for (int count : {1, 2, 16}) {
        SCOPED_TRACE(count);
        attach(count);
        trace_.str("");
        {
        CTXK461MPDlg w;
        run(w, [&] { w.OnStart(); });
        EXPECT_EQ(static_cast<int>(results().size()), count);
        const TResultCounters counters = ReadResultCounters(ReportFiles.ResultFile);
        // The test does not ask whether a drive passed, only that each is counted once.
        EXPECT_EQ(counters.Good + counters.Bad, count);
        EXPECT_EQ(logLines(), count);
        EXPECT_EQ(ParameterData.Running, 0);
        EXPECT_TRUE(w.StartButton.isEnabled());
        // The file list stays locked after the run although Start can be pressed again.
        EXPECT_FALSE(w.ParameterCombo.isEnabled());
        EXPECT_EQ(w.InfoList.itemText(0), "======== Start( " + std::string(count < 10 ? "0" : "") +
                                              std::to_string(count) + " ) ========");
        }
        plat::storage::installBackend(nullptr);
        std::filesystem::remove_all(dir_ / "drives");
        // The logs and drives of this round are deleted so that the next count starts from
        // nothing.
        std::filesystem::remove_all(dir_ / "Reports");
    }
}

TEST_F(StartRunTest, TheExtraSettleTimeIsCappedAt255Seconds) {
    // The wait is 2000 ms plus the extra seconds, at most 255: "300" gives 2000 + 255000 = 257000.
    // The other results fit a value first cut to 16 bits: "-1" becomes 65535 and is capped, while
    // "65537" becomes 1 and gives 3000.
    const std::pair<const char*, uint32_t> cases[] = {{"0", 2000}, {"300", 257000}, {"-1", 257000}, {"65537", 3000}};
    for (auto [extra, settle] : cases) {
        setKey("mp.ini", "Misc", "Wait before start second", extra);
        CTXK461MPDlg w;
        uint32_t elapsed = 0;
        run(w, [&] {
            ParameterData.ParameterFilePath = ".\\mp.ini";
            // No drive is attached, so the Start ends with a box right after settling, and the
            // time measured is the settle time alone.
            backend_.answerNextMessageBox(plat::IDOK);
            const uint32_t start = clock_.tickMs();
            w.OnStart();
            elapsed = clock_.tickMs() - start;
        });
        EXPECT_GE(elapsed, settle) << extra;
        EXPECT_LT(elapsed, settle + 1000) << extra;
        // Boxes of earlier rounds are still in the list, so only the last one is compared.
        EXPECT_EQ(boxTexts().back(), "No drive found! \r\n") << extra;
    }
}

TEST_F(StartRunTest, TheSettleWaitStartsAgainOnADeviceChange) {
    CTXK461MPDlg w;
    Poke poke;
    std::vector<uint32_t> elapsed;
    run(w, [&] {
        auto settle = [&] {
            const uint32_t start = clock_.tickMs();
            w.Start_WaitDevStable(1000);
            elapsed.push_back(clock_.tickMs() - start);
        };
        settle();
        // A change noted before the wait counts as well: it restarts the wait once and makes it
        // 4000 ms instead of 1000.
        RunState.DeviceChangeSeen = 1;  // seen long before the wait
        settle();
        // The removal arrives halfway through the wait, which then starts again: 500 + 4000 = 4500
        // ms.
        poke.arm(500, [&] { w.postDeviceChange(kDeviceRemoval, 0x8); });
        settle();
    });
    EXPECT_EQ(elapsed, (std::vector<uint32_t>{1000, 4000, 4500}));
    // One reset for the old flag and one for the posted change; the first wait has none.
    EXPECT_EQ(debugCount("CTXK461MPDlg::Start_WaitDevStable( Timer Reset )"), 2);
}

TEST_F(StartRunTest, NoSecondStartOrGetInfoBeginsInsideTheWaitsOfARun) {
    attach(1);
    CTXK461MPDlg w;
    Poke poke;
    bool getInfoEnabled = true;
    run(w, [&] {
        // At 500 ms the run is still in its settle wait of at least 2000 ms, where the loop goes
        // on handling timers and keys.
        poke.arm(500, [&] {
            getInfoEnabled = w.GetInfoButton.isEnabled();
            // The handlers are called directly, past the disabled buttons, so they must refuse by
            // themselves. The key press below tries the way through the keyboard.
            w.OnStart();
            w.OnGetInfo();
            hl::pressKey(ui::vk::Return);
        });
        w.OnStart();
    });
    EXPECT_FALSE(getInfoEnabled);
    EXPECT_EQ(debugCount("===== CTXK461MPDlg::OnStart ====="), 1);
    EXPECT_EQ(debugCount("Start [GetGroupName]..."), 1);  // only the start-up's name query
    EXPECT_EQ(results().size(), 1u);
}

// Keys are translated only by the window's own run, so each round of keys is posted to it.
TEST_F(StartRunTest, KeysGiveEjectAndStartOnlyWhileTheirButtonsTakeClicks) {
    CTXK461MPDlg w;
    std::vector<int> commands;
    // The handlers are replaced by recorders, so no eject or run begins.
    w.onClicked(IDC_EJECT, [&] { commands.push_back(IDC_EJECT); });
    w.onClicked(IDC_START, [&] { commands.push_back(IDC_START); });
    w.postToSelf([&] {
        for (int key : {int('S'), ui::vk::Return, int('Q'), ui::vk::Space}) w.postKey(key);
        // Posted from inside the first step, so that it queues behind the keys and finds them
        // already handled. The closing of the dialog is put behind the second round in the same
        // way.
        w.postToSelf([&] {
            w.EnableStartButtons(0);
            w.EjectButton.enable(false);
            for (int key : {int('S'), ui::vk::Return, ui::vk::Space}) w.postKey(key);
            w.postToSelf([&] { w.endDialog(0); });
        });
    });
    w.doModal();
    // Four keys of the first round give three commands, and the second round, with the buttons
    // off, adds none.
    EXPECT_EQ(commands, (std::vector<int>{IDC_EJECT, IDC_START, IDC_START}));
}

TEST_F(StartRunTest, AMissingParameterFileEndsTheRunWithItsMessage) {
    attach(1);
    // The file is removed before the window is built, so start-up finds no parameter file to
    // choose.
    std::filesystem::remove(dir_ / "mp.ini");
    CTXK461MPDlg w;
    run(w, [&] {
        backend_.answerNextMessageBox(plat::IDOK);
        w.OnStart();
        // Only the folder part is left, with no file name behind it.
        EXPECT_EQ(ParameterData.ParameterFilePath, ".\\");
        EXPECT_EQ(ParameterData.Running, 0);
        EXPECT_TRUE(w.StartButton.isEnabled());
        EXPECT_TRUE(w.GetInfoButton.isEnabled());
    });
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Parameter file not found!"}));
}

// The file the command line names is the only one a Start uses: gone at start-up or removed
// later, the Start refuses and builds nothing with the other file of the folder.
TEST_F(StartRunTest, AStartRefusesWhenTheFileTheCommandLineNamedIsMissing) {
    // Drives are present and mp.ini stays in the folder, so a Start that fell back to the other
    // file would show results.
    attach(2);
    copyFixture("mp.ini", "line.ini");
    for (bool removedLater : {false, true}) {
        SCOPED_TRACE(removedLater ? "removed after start-up" : "missing at start-up");
        if (!removedLater) std::filesystem::remove(dir_ / "line.ini");
        trace_.str("");
        CTXK461MPDlg w;
        w.SetCommandLine({"txk461mp-w5", removedLater ? "INI:line.ini" : "INI:missing.ini"});
        run(w, [&] {
            // Removed only after start-up has accepted the name, so it is OnStart that has to
            // notice.
            if (removedLater) std::filesystem::remove(dir_ / "line.ini");
            backend_.answerNextMessageBox(plat::IDOK);
            w.OnStart();
            EXPECT_EQ(ParameterData.Running, 0);
        });
        EXPECT_EQ(boxTexts().back(), "Parameter file not found!");
        EXPECT_TRUE(results().empty());
        // Puts back the file that this round deleted, as the second round needs it at start-up.
        copyFixture("mp.ini", "line.ini");
    }
}

// A drive left with the page its preformat starts from (the program died during the preformat
// or the build) is built by the next Start; a drive of another customer stops the Start, and the
// information list says which drive it is.
TEST_F(StartRunTest, TheInfoCheckPassesCutShortDrivesAndNamesTheDrivesItRefuses) {
    attach(3);
    emu::Page cutShort{};
    BuildDefaultInfoPage(cutShort.data());
    // The foreign page differs from the cut-short one in nothing but its serial number, so that
    // alone must cause the refusal.
    emu::Page foreign = cutShort;
    emu::putSerial(foreign, "12345678ABCD");
    drive(0).adjust([&](emu::DriveState& s) { s.pages["INFO"] = cutShort; });
    drive(1).adjust([&](emu::DriveState& s) { s.pages["INFO"] = foreign; });
    {
        CTXK461MPDlg w;
        run(w, [&] {
            backend_.answerNextMessageBox(plat::IDOK);
            w.OnStart();
            EXPECT_EQ(ParameterData.Running, 0);
            const auto items = w.InfoList.items();
            // E is drive 1, the one with the foreign page; the drives before and after it are not
            // named.
            EXPECT_NE(std::find(items.begin(), items.end(), "Can't build PD: E, "), items.end());
        });
        EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Can't build PD"}));
        // One refused drive stops the whole Start: D and F are not built either.
        EXPECT_TRUE(results().empty());
    }
    // With the serial number gone, the same drive must pass, which ties the refusal to the page
    // and not to the slot.
    drive(1).adjust([&](emu::DriveState& s) { s.pages["INFO"] = cutShort; });
    trace_.str("");
    CTXK461MPDlg w;
    run(w, [&] { w.OnStart(); });
    EXPECT_EQ(results().size(), 3u);
    const TResultCounters counters = ReadResultCounters(ReportFiles.ResultFile);
    // Three in all, so the refused Start before it has counted nothing.
    EXPECT_EQ(counters.Good, 3);
    EXPECT_EQ(counters.Bad, 0);
}

TEST_F(StartRunTest, AWrongDeviceCountWritesItsReportLineOncePerPhase) {
    attach(3);
    // Four slots are configured and three drives attached, which makes the count wrong.
    setKey("mp.ini", "Configuration", "Total Slots", "4");
    CTXK461MPDlg w;
    run(w, [&] { w.OnStart(); });
    const std::string report = readText(plat::fs::hostPath(ReportFiles.ReportFile));
    size_t lines = 0;
    // Counts how often the message occurs by searching on from one character behind each hit.
    for (size_t at = report.find("'Total Slot' input error, please correct it \r\n"); at != std::string::npos;
         at = report.find("'Total Slot' input error", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
}

TEST_F(StartRunTest, TheLockTestAsksForBothSwitchesAndOnlyTheUnlockJobCounts) {
    attach(2);
    setKey("mp.ini", "TestItemOption", "Do HW Lock test", "1");
    CTXK461MPDlg w;
    answer(2);
    run(w, [&] { w.OnStart(); });
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Switch to lock mode, and click [OK] button!",
                                                    "Switch to unlock mode, and click [OK] button!"}));
    // Each drive goes through a test, a lock and an unlock job, yet two drives give two counts,
    // two log lines and two results, not six.
    const TResultCounters counters = ReadResultCounters(ReportFiles.ResultFile);
    EXPECT_EQ(counters.Good + counters.Bad, 2);
    EXPECT_EQ(logLines(), 2);
    EXPECT_EQ(results().size(), 2u);
}

TEST_F(StartRunTest, AQuitDuringAPhaseStartsNoFurtherPhase) {
    attach(2);
    setKey("mp.ini", "TestItemOption", "Do HW Lock test", "1");
    {
        CTXK461MPDlg w;
        // The quit comes from inside the test phase, when the first slot box shows that its job is
        // running.
        backend_.onText = [&](ui::Control& c) {
            if (c.text().find("Testing...") != std::string::npos) ui::loop().quit(0);
        };
        // Replies are ready for both lock prompts, so a prompt that wrongly opened would be
        // answered and then show up in the box list.
        answer(2);
        run(w, [&] { w.OnStart(); });
        backend_.onText = nullptr;
        // OnStart has returned in good order: the running flag is cleared even though the loop was
        // told to quit.
        EXPECT_EQ(ParameterData.Running, 0);
        EXPECT_TRUE(boxTexts().empty());
    }
    // The window went once the test jobs had ended; no lock job ever ran.
    for (const std::string& line : traced("slot ")) EXPECT_EQ(line.find("LockTest..."), std::string::npos) << line;
    EXPECT_EQ(debugCount("===== End CTXK461MPDlg::OnStart ====="), 1);
}

TEST_F(StartRunTest, TheParameterFileCannotChangeWhileTheJobsReadIt) {
    attach(1);
    writeParameterFile("other.ini", "W5_MP_21");
    CTXK461MPDlg w;
    Poke poke;
    bool comboEnabled = true;
    std::string pathDuringRun;
    run(w, [&] {
        // Picks mp.ini explicitly, as two files are listed now; the entry at index 1 is the other
        // one.
        w.ParameterCombo.choose(0);
        ASSERT_EQ(ParameterData.ParameterFilePath, ".\\mp.ini");
        poke.arm(500, [&] {
            // Outside a run, Lock is what holds the file list; during one, unticking it must not
            // be enough to open the list.
            hl::click(w, IDC_LOCK);  // the operator unticks Lock during the run
            comboEnabled = w.ParameterCombo.isEnabled();
            // Tries the choice on the disabled list as well, since the jobs read the file by this
            // path while they work.
            w.ParameterCombo.choose(1);
            pathDuringRun = ParameterData.ParameterFilePath;
        });
        w.OnStart();
    });
    EXPECT_FALSE(comboEnabled);
    EXPECT_EQ(pathDuringRun, ".\\mp.ini");
}

TEST_F(StartRunTest, DrivesComingAndGoingReachTheWindowAsDeviceChanges) {
    attach(1);
    CTXK461MPDlg w;
    run(w, [&] {
        // Cleared first, as attaching or start-up may have set it already and the wait below would
        // then end at once.
        RunState.DeviceChangeSeen = 0;
        drive(0).pull();
        plat::storage::backend().presentLetters();  // the backend notices
        ui::loop().pumpUntil([] { return RunState.DeviceChangeSeen == 1; });
        // Checked again after the pump, in case it came back for another reason than the flag.
        EXPECT_EQ(RunState.DeviceChangeSeen, 1);
    });
}
