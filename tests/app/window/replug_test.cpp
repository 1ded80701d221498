// The preformat phase, the operator's replug between it and the test phase, and what the test phase
// makes of jobs that could not be built.
#include <cstring>

#include "device/protocol.h"
#include "output/result_counters.h"
#include "tests/app/window/window_fixture.h"

namespace ui = plat::ui;

namespace {

constexpr const char* kReplugPrompt = "Preformat Finished\nReplug devices and click 'OK' to go on";

// An "INFO" page as a drive would keep it: with or without the signature, and a mode byte.
emu::Page InfoPage(bool signature, uint8_t mode) {
    emu::Page page{};
    std::memcpy(page.data() + 2, "INFO", 4);
    if (signature) std::memcpy(page.data() + proto::info::kSignature, "TaRnEx", 6);
    page[proto::info::kMode] = mode;
    return page;
}

}  // namespace

class ReplugTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        copyFixture("mp.ini", "mp.ini");
        setKey("mp.ini", "TestItemOption", "Do Preformat Test", "1");
    }
    int logLines() const {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "Reports")) {
            if (entry.path().filename().string().rfind("LOGFILE-", 0) != 0) continue;
            const std::string text = readText(entry.path());
            for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
        }
        return n;
    }
};

// Each case: what drive 1 keeps as its "INFO" page before the run, whether the operator is asked
// to replug, and whether a drive is missing after the replug.
TEST_F(ReplugTest, TheReplugPromptAndTheSearchesAfterIt) {
    struct Case {
        const char* name;
        int drives;
        std::optional<emu::Page> info;  // nothing: the factory state, no page
        bool prompted;
        bool pullOne;
        uint32_t waitAfterPrompt;  // virtual milliseconds from the prompt to the test phase
    };
    const Case cases[] = {
        {"no page", 2, std::nullopt, false, false, 0},
        {"no signature", 2, InfoPage(false, 3), true, false, 3000},
        {"no signature, one drive gone", 2, InfoPage(false, 3), true, true, 9000},
        {"sixteen drives", 16, InfoPage(false, 3), true, false, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attach(c.drives);
        if (c.info) {
            drive(1).adjust([&](emu::DriveState& s) { s.pages["INFO"] = *c.info; });
            drive(1).replug();
        }
        uint32_t promptAt = 0, testAt = 0;
        backend_.onOpened = [&](ui::Dialog& dialog) {
            if (dynamic_cast<ui::MessageBoxDialog*>(&dialog) == nullptr) return;
            promptAt = clock_.tickMs();
            if (c.pullOne) drive(0).pull();
        };
        backend_.onText = [&](ui::Control& control) {
            if (testAt == 0 && control.text().find("Testing...") != std::string::npos) testAt = clock_.tickMs();
        };
        backend_.answerNextMessageBox(plat::IDOK);
        const size_t boxesBefore = backend_.messageBoxes().size();
        {
            CTXK461MPDlg w;
            run(w, [&] { w.OnStart(); });
        }
        backend_.onOpened = nullptr;
        backend_.onText = nullptr;
        std::vector<std::string> boxes = boxTexts();
        boxes.erase(boxes.begin(), boxes.begin() + static_cast<long>(boxesBefore));
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), kReplugPrompt), c.prompted ? 1 : 0);
        EXPECT_EQ(logLines(), c.pullOne ? c.drives - 1 : c.drives);
        if (c.prompted) {
            EXPECT_GE(testAt - promptAt, c.waitAfterPrompt);
            // then a pause of 200 ms before each test job is queued
            EXPECT_LT(testAt - promptAt, c.waitAfterPrompt + 200u * c.drives + 1000);
        }
        plat::storage::installBackend(nullptr);
        std::filesystem::remove_all(dir_ / "drives");
        std::filesystem::remove_all(dir_ / "Reports");
    }
}

// A sequencer type the jobs cannot run, as if the parameters had changed before the test phase:
// every test job fails in its slot, counted and logged, instead of ending without a trace.
TEST_F(ReplugTest, AJobThatCouldNotBeBuiltStillFailsInItsSlot) {
    attach(2);
    bool changed = false;
    backend_.onText = [&](ui::Control& control) {
        if (!changed && control.text().find("Preformating..") != std::string::npos) {
            ParameterData.SequencerType = 2;
            changed = true;
        }
    };
    {
        CTXK461MPDlg w;
        run(w, [&] { w.OnStart(); });
    }
    backend_.onText = nullptr;
    ASSERT_TRUE(changed);
    EXPECT_EQ(logLines(), 2);
    int failed = 0;
    for (const std::string& line : traced("slot ")) failed += line.find(": Drive: ") != std::string::npos;
    EXPECT_EQ(failed, 4);  // two preformat results and two failed test jobs
}

// A drive whose preformat failed (its flash test, its format command) keeps that failure to the
// end of the Start, whether the drives are plugged in again between the phases or not: it is not
// tested again, its box shows the preformat's code, and it is counted once as Bad.
TEST_F(ReplugTest, ADriveWhosePreformatFailedIsNotTestedAgain) {
    constexpr int kFailing = 5;
    constexpr uint8_t kFlashTestMaker = 0x98;  // the maker whose flash the flash test tests
    struct Case {
        const char* what;
        uint8_t subcode;
        bool replug;
    };
    const Case cases[] = {{"flash test", proto::kSubNandTest, false},
                          {"flash test, replugged", proto::kSubNandTest, true},
                          {"format command", proto::kSubPreformat, false},
                          {"format command, replugged", proto::kSubPreformat, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attach(16);
        setKey("mp.ini", "NAND Test", "MLC Test Enable", "1");
        emu::Fault fault;
        fault.opcode = proto::kOpVendor;
        fault.subcode = c.subcode;
        drive(kFailing).addFault(fault);
        if (c.subcode == proto::kSubNandTest)
            drive(kFailing).adjust([](emu::DriveState& s) { s.flashId[0] = kFlashTestMaker; });
        if (c.replug) {
            // Its page without a signature makes the Start ask for the replug.
            drive(kFailing).adjust([&](emu::DriveState& s) { s.pages["INFO"] = InfoPage(false, 3); });
            drive(kFailing).replug();
            backend_.onOpened = [&](ui::Dialog& dialog) {
                if (dynamic_cast<ui::MessageBoxDialog*>(&dialog) == nullptr) return;
                for (int n = 0; n < 16; ++n) drive(n).replug();
            };
            backend_.answerNextMessageBox(plat::IDOK);
        }
        std::string failedBox;
        int failedTests = 0;
        backend_.onText = [&](ui::Control& control) {
            if (control.id() != IDC_SLOT_FIRST + kFailing) return;
            if (control.text().find("Testing...") != std::string::npos) ++failedTests;
            if (!control.text().empty()) failedBox = control.text();
        };
        {
            CTXK461MPDlg w;
            run(w, [&] { w.OnStart(); });
        }
        backend_.onOpened = nullptr;
        backend_.onText = nullptr;
        EXPECT_EQ(failedTests, 0);
        EXPECT_NE(failedBox.find("Drive: I"), std::string::npos) << failedBox;
        EXPECT_NE(SlotTable.Slots[kFailing].WorkResult, 0);
        const TResultCounters counters = ReadResultCounters(ReportFiles.ResultFile);
        EXPECT_EQ(counters.Bad, 1);
        EXPECT_EQ(counters.Good, 2 * 15);  // fifteen preformats and fifteen tests
        EXPECT_EQ(logLines(), 15);
        plat::storage::installBackend(nullptr);
        std::filesystem::remove_all(dir_ / "drives");
        std::filesystem::remove_all(dir_ / "Reports");
    }
}
