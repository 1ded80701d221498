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
    EXPECT_EQ(code, 0) << out;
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
