// What the programs do before their window opens: the usage, settings they refuse, an operator
// file that cannot be read, and a window asked for without a display.
#include "tests/integration/program_run.h"

// Runs the production program with help arguments or bad settings and checks the exit code and the
// printed text. Each case goes through runProgram, whose last argument is placed after the run's
// own variables in the shell command, so a repeated variable takes the case's value.
class ProgramStartTest : public ProgramRunTest {};

TEST_F(ProgramStartTest, HelpPrintsTheUsageAndEveryVariableWithoutOpeningAWindow) {
    for (const char* word : {"--help", "-h"}) {
        // The settings string is unquoted in the command, so it splits into three assignments; the
        // empty DISPLAY hides a display the test machine may have.
        SCOPED_TRACE(word);
        // No display and no drives: a program that tried to open either would fail.
        auto [out, code] = runProgram(TXK_PROGRAM_W5, "", 0, word, "TXK461_UI=fltk DISPLAY= TXK461_DEVICES=bogus");
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find("[INI:<parameter file>]"), std::string::npos) << out;
        EXPECT_NE(out.find("TXK461MP.conf"), std::string::npos) << out;
        for (const char* variable : {"TXK461_DEVICES", "TXK461_UI", "TXK461_OPERATOR", "TXK461_TRACE",
                                     "TXK461_WORKGROUP", "TXK461_DEVICEPASSWORD", "TXK461_DEBUGLOG",
                                     "TXK461_AESDEFAULTKEY", "TXK461_AESDEFAULTCHAIN"}) {
            EXPECT_NE(out.find(variable), std::string::npos) << variable;
        }
        EXPECT_EQ(out.find("mhvt"), std::string::npos) << "the built-in password is never shown";
    }
}

TEST_F(ProgramStartTest, ASettingWithAValueTheProgramDoesNotKnowIsRefused) {
    struct Case {
        const char* settings;
        const char* said;
    };
    // Texts are searched for as substrings, so an entry may hold just the start of a message. The
    // operator paths are relative to the test's folder: missing.txt does not exist there, and "."
    // exists but is a directory.
    const Case cases[] = {
        {"TXK461_UI=bogus", "setting UI (TXK461_UI) is \"bogus\": it takes \"fltk\" or \"headless\""},
        {"TXK461_DEVICES=emulator:drives", "setting Devices (TXK461_DEVICES) is \"emulator:drives\": it takes \"sg\" or "
                                           "\"emulator:<folder>:<count>[:domain]\""},
        {"TXK461_DEVICES=emulator:drives:99", "setting Devices (TXK461_DEVICES) is \"emulator:drives:99\""},
        {"TXK461_DEBUGLOG=yes", "setting DebugLog (TXK461_DEBUGLOG) is \"yes\": it takes \"0\" or \"1\""},
        {"TXK461_TRACE=some", "setting Trace (TXK461_TRACE) is \"some\": it takes \"progress\" or \"all\""},
        {"TXK461_OPERATOR=missing.txt", "Operator (TXK461_OPERATOR): the file \"missing.txt\" cannot be read"},
        {"TXK461_OPERATOR=.", "Operator (TXK461_OPERATOR): the file \".\" cannot be read"},
        {"TXK461_UI=fltk DISPLAY=", "UI=fltk: no display can be opened; set TXK461_UI=headless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        auto [out, code] = runProgram(TXK_PROGRAM_W5, "quit\n", 1, "", c.settings);
        // Code 2 keeps a refused setting apart from a run that started and failed, which ends with
        // 1.
        EXPECT_EQ(code, 2) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        // The script's quit would be echoed as "operator: quit", so the missing prefix shows that
        // no script line was carried out.
        EXPECT_EQ(out.find("operator:"), std::string::npos) << out;
    }
}
