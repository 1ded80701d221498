/*
 * Runs SpecificWorkItem jobs for slot 3 on the test's own thread and checks every place where a
 * job leaves its outcome. These are the texts and colours of the slot's box, the Good and Bad
 * counters in the result files, the log file, the info list and the slot's record. SetUp puts the
 * files into a fresh folder and resets the global parameters and slot table, and each test then
 * changes the few settings it is about. A virtual clock stands in for the real one, so the jobs'
 * pauses can be measured.
 */
#include "engine/work_item/specific_work_item.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "records/globals.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

namespace fs = std::filesystem;

struct Shown {
    uint32_t text, back;
    std::string boxText;
};

// Records what a job shows in its box.
class RecordingBox : public CSlotBoxView {
public:
    void SetDisabledColors(uint32_t text, uint32_t back) override { colours_ = {text, back}; }
    // One entry is recorded per text, with the colours set last before it; a change of colours
    // alone records nothing.
    void SetWindowText(const std::string& text) override { shown.push_back({colours_.first, colours_.second, text}); }
    std::vector<Shown> shown;

private:
    std::pair<uint32_t, uint32_t> colours_{};
};

class RecordingList : public CInfoListView {
public:
    void UpdateInfoList(const std::string& text, bool remove) override {
        std::lock_guard<std::mutex> g(lock_);
        if (!remove) {
            lines.push_back(text);
            return;
        }
        // Removal goes by prefix: a text of "Good:" would drop the line "Good: 0" whatever its
        // number.
        std::erase_if(lines, [&](const std::string& l) { return l.rfind(text, 0) == 0; });
    }
    std::vector<std::string> lines;

private:
    std::mutex lock_;
};

constexpr uint32_t kYellow = RGB(255, 255, 0), kGreen = RGB(0, 255, 0), kRed = RGB(255, 0, 0),
                   kBlue = RGB(0, 0, 255), kOrange = RGB(255, 128, 0), kGrey = RGB(128, 128, 128);

// Slot 3 holds drive E, which is not attached: every sequencer step fails on it.
class WorkItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folder.
        dir_ = fs::temp_directory_path() / ("txk-job-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ParameterData.Reset();
        ParameterData.SequencerType = 1;
        ParameterData.ParameterFilePath = (dir_ / "p.ini").string();
        ParameterData.ReportPath = dir_.string();
        ReportFiles.ResultFile = (dir_ / "Result.txt").string();
        ReportFiles.QcResultFile = (dir_ / "QcResult.txt").string();
        ReportFiles.ReportFile = (dir_ / "Report.txt").string();
        ReportFiles.ComputerName = "PC7";
        AltResultColours = 0;
        SlotTable.Reset();
        TSlotData& rec = SlotTable.Slots[3];
        rec.SlotIndex = 3;
        rec.LetterCount = 1;
        rec.DriveLetters[0] = 'E';
        // Only slot 3 has a box; the other entries stay null.
        boxes_[3] = &box_;
        std::ofstream(dir_ / "p.ini") << "[Misc]\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void run(int workType, uint8_t qc = 0) {
        auto* item = new SpecificWorkItem(workType, 3, qc, boxes_, values_, &locks_, &list_);
        // The item is not touched after DoWork. A job that is never run gets Destroy instead, as
        // in ConstructionErrors.
        item->DoWork(nullptr);
    }
    int counter(const char* key, bool qc = false) {
        // A counter that was never written reads as 0, the same as one that was written as 0.
        return static_cast<int>(plat::ini::readInt(qc ? ReportFiles.QcResultFile : ReportFiles.ResultFile,
                                                   "Card Status", key, 0));
    }
    std::string log() {
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().rfind("LOGFILE-PC7-", 0) == 0) {
                std::ifstream in(entry.path(), std::ios::binary);
                std::stringstream s;
                s << in.rdbuf();
                return s.str();
            }
        return "";
    }
    const Shown& last() { return box_.shown.back(); }
    // Holds only for jobs that reset the box at their end. For a job that does not, the outcome is
    // last().
    const Shown& result() { return box_.shown[box_.shown.size() - 2]; }  // before the reset of the box

    plat::VirtualClock clock_;
    // Declared after clock_, so it is destroyed first and never refers to a clock that is gone.
    plat::ScopedClock useClock_{clock_};
    fs::path dir_;
    RecordingBox box_;
    RecordingList list_;
    CSlotBoxView* boxes_[16] = {};
    int values_[16] = {};
    TRunLocks locks_;
};

TEST_F(WorkItemTest, AFailedTestShowsRedWithItsReportCodeCountsBadLogsAndResetsTheBox) {
    run(WORK_TEST);
    // The entries read below need this many: the job's label at index 1, then the result, then the
    // reset.
    ASSERT_GE(box_.shown.size(), 3u);
    EXPECT_EQ(box_.shown[1].boxText, "E: Testing...");
    EXPECT_EQ(result().back, kRed);
    const uint16_t err = SlotTable.Slots[3].ErrCode;
    ASSERT_NE(err, 0);
    EXPECT_NE(SlotTable.Slots[3].WorkResult, 0);
    EXPECT_EQ(result().boxText.substr(0, 9), "Drive: E\r");
    EXPECT_EQ(counter("Bad"), 1);
    EXPECT_EQ(counter("Good"), 0);
    EXPECT_NE(log().find("Drive: E, Time taken:"), std::string::npos);
    EXPECT_NE(log().find("Serial Number: UnKnow"), std::string::npos);
    EXPECT_NE(log().find("Status: Fail ("), std::string::npos);
    EXPECT_EQ(log().substr(log().size() - 2), "\r\n");
    EXPECT_EQ(last().back, kGrey);
    EXPECT_EQ(last().text, kBlue);
    EXPECT_EQ(last().boxText, "");
    EXPECT_EQ(list_.lines, (std::vector<std::string>{"Good: 0", "Bad: 1"}));
}

TEST_F(WorkItemTest, APassShowsGreenOrOrangeCountsGoodAndTheTestSeconds) {
    struct Case {
        uint32_t alt;
        uint32_t back;
    } cases[] = {{0, kGreen}, {1, kOrange}};
    for (const auto& c : cases) {
        AltResultColours = c.alt;
        // Emptied so that index 1 is this run's label and not the first run's.
        box_.shown.clear();
        // The label job passes even though drive E is absent, which is how this fixture gets a
        // pass.
        run(WORK_LABEL);
        EXPECT_EQ(box_.shown[1].boxText, "Test_03");
        EXPECT_EQ(result().back, c.back);
        EXPECT_EQ(result().boxText, "Drive: E\r\n 0 MB\r\n ");
    }
    // The counters live in a file, so the two runs of the loop add up.
    EXPECT_EQ(counter("Good"), 2);
    EXPECT_EQ(list_.lines.back().rfind("Test second:", 0), 0u);
    EXPECT_NE(log().find("Status: PASS\r\n"), std::string::npos);
}

TEST_F(WorkItemTest, AlternativeColoursShowAFailureOnBlue) {
    AltResultColours = 1;
    run(WORK_TEST);
    EXPECT_EQ(result().back, kBlue);
}

TEST_F(WorkItemTest, APreformatJobCountsButNeitherLogsNorEjects) {
    run(WORK_PREFORMAT);
    EXPECT_EQ(box_.shown[1].boxText, "E:  Preformating..");
    EXPECT_EQ(last().back, kRed) << "the box keeps the result: no removal wait";
    EXPECT_EQ(counter("Bad"), 1);
    EXPECT_EQ(log(), "");
}

TEST_F(WorkItemTest, AFailureIsShownWithoutTheTestResultDelay) {
    // Replaces the file from SetUp. The temporary stream closes at the end of the statement, so
    // the job finds the text complete.
    std::ofstream(dir_ / "p.ini") << "[Misc]\nTest Result Delay=300\n";
    ParameterData.SequencerType = 7;  // no sequencer: the job fails at once
    uint64_t before = clock_.sleptMs();
    run(WORK_TEST);
    // The clock's total grows over the whole test, so only the difference belongs to this job.
    EXPECT_LT(clock_.sleptMs() - before, 255000u) << "a failure is shown without delay";
    EXPECT_EQ(result().back, kRed);
}

TEST_F(WorkItemTest, MakeReportOffWritesNoLogLineButCounts) {
    std::ofstream(dir_ / "p.ini") << "[Misc]\nMake Report=0\n";
    run(WORK_LABEL);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(counter("Good"), 1);
}

TEST_F(WorkItemTest, WithTheLockTestOnlyTheUnlockJobShowsCountsAndLogs) {
    ParameterData.DoHWLockTest = 1;
    run(WORK_TEST);
    // Kept to show that neither of the next two jobs overwrites the result of the failed test.
    const int testResult = SlotTable.Slots[3].WorkResult;
    ASSERT_NE(testResult, 0);
    EXPECT_EQ(counter("Bad"), 0);
    EXPECT_EQ(log(), "");

    run(WORK_LOCK_TEST);
    EXPECT_EQ(SlotTable.Slots[3].WorkResult, testResult) << "a device that failed the test is not lock-tested";
    // The lock job leaves its label as the last text, with no result and no reset after it.
    EXPECT_EQ(box_.shown.back().boxText, "E: LockTest...");

    run(WORK_UNLOCK_TEST);
    EXPECT_EQ(SlotTable.Slots[3].WorkResult, testResult);
    EXPECT_EQ(result().back, kRed);
    EXPECT_EQ(counter("Bad"), 1);
    EXPECT_NE(log().find("Status: Fail ("), std::string::npos);
}

TEST_F(WorkItemTest, AQcJobCountsInTheQcResultFile) {
    run(WORK_LABEL, 1);
    EXPECT_EQ(counter("Good", true), 1);
    EXPECT_EQ(counter("Good", false), 0);
}

TEST_F(WorkItemTest, ConstructionErrors) {
    ParameterData.SequencerType = 2;
    auto* refused = new SpecificWorkItem(WORK_TEST, 3, 0, boxes_, values_, &locks_, &list_);
    EXPECT_EQ(refused->ConstructError, 5);
    // Nothing is shown by this job, unlike the one with type 9 below, which runs and reports a
    // failure.
    refused->DoWork(nullptr);
    EXPECT_TRUE(box_.shown.empty()) << "a job of the second sequencer does nothing";

    // Slot 16 is one past the end, as boxes_ and values_ have entries 0 to 15.
    auto* outOfRange = new SpecificWorkItem(WORK_TEST, 16, 0, boxes_, values_, &locks_, &list_);
    EXPECT_EQ(outOfRange->ConstructError, 1);
    outOfRange->Destroy();

    ParameterData.SequencerType = 9;
    run(WORK_TEST);
    EXPECT_EQ(result().back, kRed) << "no sequencer: the job fails, shows and counts";
    EXPECT_EQ(counter("Bad"), 1);
}

// No program reaches the domain sequencer (the constructor refuses its type); a job set up with
// one runs its entries in place of the first sequencer's, with the same arguments.
TEST_F(WorkItemTest, AJobWithTheDomainSequencerRunsItsEntries) {
    auto runDomain = [&](int workType) {
        auto* item = new SpecificWorkItem(workType, 3, 0, boxes_, values_, &locks_, &list_);
        item->Sequencer.reset();  // a call that went there would fail with 1 and no error
        // Set after construction, which succeeded with the type 1 from SetUp.
        item->SequencerType = kDomainSequencerType;
        item->AltSequencer = std::make_unique<COnStart>(3, 0);
        item->DoWork(nullptr);
    };
    TSlotData& rec = SlotTable.Slots[3];
    runDomain(WORK_TEST);
    EXPECT_EQ(rec.WorkResult, 0x1002) << "its first step: drive E answers no INQUIRY";
    EXPECT_EQ(rec.ErrCode, 3177);

    // Cleared so that the 3177 expected next can only come from the preformat job.
    rec.ErrCode = 0;
    ParameterData.DoPreformatTest = 1;
    runDomain(WORK_PREFORMAT);
    EXPECT_EQ(rec.ErrCode, 3177);

    ParameterData.DoHWLockTest = 1;
    // A device with a failed test is not lock-tested, so the result of the first job has to go
    // before the lock job can reach the switch.
    rec.WorkResult = 0;
    rec.ErrCode = 0;
    runDomain(WORK_LOCK_TEST);
    EXPECT_EQ(rec.WorkResult, 1) << "the switch cannot be read";
    EXPECT_EQ(rec.ErrCode, 4050);

    rec.WorkResult = 0;
    rec.ErrCode = 0;
    // Emptied so that what is found in the report afterwards was written by the unlock job.
    std::ofstream(ReportFiles.ReportFile, std::ios::trunc).close();
    runDomain(WORK_UNLOCK_TEST);
    EXPECT_EQ(rec.ErrCode, 4050);
    std::ifstream in(ReportFiles.ReportFile, std::ios::binary);
    std::stringstream report;
    report << in.rdbuf();
    EXPECT_EQ(report.str().rfind("E: ", 0), 0u) << "the report follows the unlock test: " << report.str();
    // The test and preformat jobs counted because they ran before DoHWLockTest was set. After that
    // the lock job adds nothing and the unlock job adds the third.
    EXPECT_EQ(counter("Bad"), 3);
}

// Drive E is not attached: every burn operation fails at its first command (the burn already at
// its missing images).
TEST_F(WorkItemTest, AFailedBurnJobShowsRedAndADebugLineAndNeitherCountsLogsNorEjects) {
    struct Case {
        int workType;
        const char* label;
        const char* line;
        uint64_t sleptMs;  // the job's 800 ms and the pause after a command sent
    };
    const Case cases[] = {
        {WORK_ISP, "E  ISP 1", "(E:16) SpecificWorkItem::DoWork:ISP fail", 800},
        {WORK_JUMP_ISP, "E  ISP 0", "(E:15) SpecificWorkItem::DoWork:JumpISPMode fail", 880},
        {WORK_SWITCH_ISP, "E  ISP 2", "(E:15) SpecificWorkItem::DoWork:ISPSwitchMode fail", 880},
    };
    std::vector<std::string> debug;
    plat::setDebugEnabled(true);
    plat::installDebugSink([&](const std::string& line) { debug.push_back(line); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        box_.shown.clear();
        debug.clear();
        // A burn failure left here by an earlier case would make the switch fail for that reason
        // instead of at its own command.
        SlotTable.Slots[3].IspResult = 0;
        const uint64_t before = clock_.sleptMs();
        run(c.workType);
        // The third entry is the label again in red, with no reset to grey after it.
        ASSERT_EQ(box_.shown.size(), 3u);
        EXPECT_EQ(box_.shown[1].boxText, c.label);
        EXPECT_EQ(box_.shown[1].back, kYellow);
        EXPECT_EQ(last().boxText, c.label);
        EXPECT_EQ(last().back, kRed);
        // Other debug lines may appear, but this one has to appear exactly once.
        EXPECT_EQ(std::count(debug.begin(), debug.end(), std::string(c.line)), 1);
        EXPECT_EQ(clock_.sleptMs() - before, c.sleptMs);
    }
    plat::installDebugSink(nullptr);
    plat::setDebugEnabled(false);
    // The failed switch leaves the 0 set before it, whereas a failed burn stores its code, 16 in
    // the next test.
    EXPECT_EQ(SlotTable.Slots[3].IspResult, 0) << "the switch ran last, after a burn that failed earlier";
    EXPECT_EQ(counter("Good") + counter("Bad"), 0);
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(list_.lines.empty());
}

TEST_F(WorkItemTest, TheSwitchAfterAFailedBurnFailsAndABurnJobThatCouldNotBeBuiltOnlyShowsItsLabel) {
    run(WORK_ISP);
    EXPECT_EQ(SlotTable.Slots[3].IspResult, 16);
    box_.shown.clear();
    // IspResult is deliberately left at 16 here, so the switch meets the failed burn.
    run(WORK_SWITCH_ISP);
    EXPECT_EQ(last().back, kRed);
    ParameterData.SequencerType = 9;  // construction error 3: the job only shows its label
    box_.shown.clear();
    run(WORK_JUMP_ISP);
    // A job that had run and failed would add a third entry in red.
    ASSERT_EQ(box_.shown.size(), 2u);
    EXPECT_EQ(last().back, kYellow);
}

}  // namespace
