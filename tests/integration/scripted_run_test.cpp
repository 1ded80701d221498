// Whole scripted runs through the two programs: headless, on emulated drives kept in a folder of
// the test's own, a production Start and then a QC Start of the same drives.
#include <cstdlib>

#include "platform/ini/ini.h"
#include "tests/integration/program_run.h"

class ScriptedRunTest : public ProgramRunTest {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        const fs::path fixtures = fs::path(std::getenv("TXK_FIXTURES")) / "window";
        fs::copy_file(fixtures / "mp.ini", dir_ / "mp.ini");
        fs::copy_file(fixtures / "qc.ini", dir_ / "QC.ini");
    }
};

TEST_F(ScriptedRunTest, EachProgramPrintsTheResultOfEverySlot) {
    const std::string script = "# the operator's day\nreplug all\nclick 1004\nwait idle\nquit\n";
    struct Case {
        const char* program;
        const char* title;
    };
    for (const Case& c : {Case{TXK_PROGRAM_W5, "production"}, Case{TXK_PROGRAM_W6, "QC"}}) {
        SCOPED_TRACE(c.title);
        auto [out, code] = runProgram(c.program, script, 2);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find("info: ======== Start( 02 ) ========"), std::string::npos) << out;
        EXPECT_NE(out.find("slot 1: Drive: D / "), std::string::npos) << out;
        EXPECT_NE(out.find("slot 2: Drive: E / "), std::string::npos) << out;
        EXPECT_NE(out.find("operator: quit"), std::string::npos) << out;
    }
}

TEST_F(ScriptedRunTest, ALineTheOperatorCannotCarryOutIsReportedAndSkipped) {
    // The run asks nothing: there is no box to answer.
    auto [out, code] = runProgram(
        TXK_PROGRAM_W5, "click 99999\nrm -rf /\nwritephrotect on\nclick 1004\nanswer OK\nwait idle\nquit\n", 1);
    EXPECT_EQ(code, 1) << out;
    EXPECT_EQ(lastLine(out), "run failed: 4 script line(s) not carried out") << out;
    EXPECT_NE(out.find("operator: line 1 not carried out: click 99999"), std::string::npos) << out;
    EXPECT_NE(out.find("operator: line 2 not carried out: rm -rf /"), std::string::npos) << out;
    EXPECT_NE(out.find("operator: line 3 not carried out: writephrotect on"), std::string::npos) << out;
    EXPECT_NE(out.find("operator: line 5 not carried out: answer OK"), std::string::npos) << out;
    EXPECT_NE(out.find("slot 1: Drive: D / "), std::string::npos) << out;
    EXPECT_NE(out.find("operator: quit"), std::string::npos) << out;
}

TEST_F(ScriptedRunTest, TheOperatorFlipsTheSwitchWhenTheLockTestAsks) {
    ASSERT_TRUE(plat::ini::writeString((dir_ / "mp.ini").string(), "TestItemOption", "Do HW Lock test", "1"));
    const std::string script =
        "click 1004\nwait box\nwriteprotect on\nanswer OK\nwait box\nwriteprotect off\nanswer OK\nwait idle\nquit\n";
    auto [out, code] = runProgram(TXK_PROGRAM_W5, script, 2);
    EXPECT_EQ(code, 0) << out;
    const size_t lock = out.find("Switch to lock mode, and click [OK] button!");
    const size_t unlock = out.find("Switch to unlock mode, and click [OK] button!");
    ASSERT_NE(lock, std::string::npos) << out;
    ASSERT_NE(unlock, std::string::npos) << out;
    EXPECT_LT(out.find("slot 1: D: LockTest..."), unlock) << out;
    EXPECT_GT(out.find("slot 1: Drive: D / "), unlock) << out;
    EXPECT_GT(out.find("slot 2: Drive: E / "), unlock) << out;
    const std::vector<std::string> lines = logLines("LOGFILE");
    ASSERT_EQ(lines.size(), 2u) << out;
    for (const std::string& line : lines) EXPECT_NE(line.find("Status: PASS\r"), std::string::npos) << line;
}

// The exit status and the last line say how the run went: 0 only when every job passed.
TEST_F(ScriptedRunTest, TheExitStatusSaysWhetherEveryJobPassed) {
    struct Case {
        const char* title;
        const char* program;
        int code;
        const char* last;
    };
    // One drive, checked by QC before production built it, then built, then checked again.
    const Case cases[] = {
        {"QC of a drive never built", TXK_PROGRAM_W6, 1, "run failed: 1 of 1 jobs failed"},
        {"production", TXK_PROGRAM_W5, 0, "run passed: 1 jobs passed"},
        {"QC of the built drive", TXK_PROGRAM_W6, 0, "run passed: 1 jobs passed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto [out, code] = runProgram(c.program, "replug all\nclick 1004\nwait idle\nquit\n", 1);
        EXPECT_EQ(code, c.code) << out;
        EXPECT_EQ(lastLine(out), c.last) << out;
    }
}

// A wait that cannot be met ends at its limit, and a script that runs out leaves no program
// behind: with a message box open, nobody is left to answer it.
TEST_F(ScriptedRunTest, TheOperatorGivesUpOnWhatCanNeverHappen) {
    ASSERT_TRUE(plat::ini::writeString((dir_ / "mp.ini").string(), "TestItemOption", "Do HW Lock test", "1"));
    struct Case {
        const char* title;
        const char* script;
        const char* said;
    };
    const Case cases[] = {
        {"wait idle with a limit", "replug all\nclick 1004\nwait idle 300\nquit\n",
         "operator: line 3: wait idle 300: the limit of 300 ms passed; a run is going"},
        {"wait box with a limit", "replug all\nclick 1004\nwait box\nwriteprotect on\nanswer OK\nwait box 100\nquit\n",
         "operator: line 6: wait box 100: the limit of 100 ms passed; a run is going"},
        {"the script ends with a box open", "replug all\nclick 1004\nwait box\n",
         "operator: the end of the script: no line is left to answer the message box; a message box is open: "
         "\"Switch to lock mode, and click [OK] button!\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(dir_ / "drives");  // a run given up on leaves its drive half built
        auto [out, code] = runProgram(TXK_PROGRAM_W5, c.script, 1);
        EXPECT_EQ(code, 1) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_EQ(out.find("operator: quit"), std::string::npos) << out;
        EXPECT_EQ(lastLine(out), "run failed: the operator gave up waiting") << out;
    }
}

TEST_F(ScriptedRunTest, AScriptThatRunsOutEndsTheProgramOnceItIsIdle) {
    auto [out, code] = runProgram(TXK_PROGRAM_W5, "replug all\nclick 1004\n", 1);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("slot 1: Drive: D / "), std::string::npos) << out;
    EXPECT_NE(out.find("operator: the script has ended"), std::string::npos) << out;
    EXPECT_EQ(lastLine(out), "run passed: 1 jobs passed") << out;
}
