/*
 * Checks the platform layer from the caller's side: settings, debug output, page memory, message
 * boxes and shared libraries. Tests that read the settings file run in a fixture that moves the
 * process into a temporary folder and clears the related environment variables, so a lookup finds
 * what the test itself put there. The debug sink and the message box handler are shared by the
 * whole process, so a test that installs one takes it out again before the locals it refers to go
 * out of scope.
 */
#include "platform/sys/debug.h"
#include "platform/sys/library.h"
#include "platform/sys/messagebox.h"
#include "platform/sys/page_memory.h"
#include "platform/sys/settings.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp_.emplace().path().string();
        // The old folder is noted before the change, because TearDown needs it to get back.
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        for (const char* v : {"TXK461_DEVICES", "TXK461_UI", "TXK461_OPERATOR", "TXK461_WORKGROUP", "TXK461_DEBUGLOG"})
            unsetenv(v);
    }
    void TearDown() override {
        // Leaves the folder before letting go of it, so the process does not stand in a folder
        // that may be deleted.
        ASSERT_EQ(chdir(cwd), 0);
        temp_.reset();
    }
    std::optional<txktest::TempFolder> temp_;
    std::string dir;
    char cwd[4096];
};

// --- settings ---

TEST_F(InTempFolder, SettingsFromFileAndEnvironment) {
    EXPECT_EQ(plat::setting("Devices", "sg"), "sg");  // no file: the caller's default
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next lookup reads it.
        std::ofstream("TXK461MP.conf") << "[Platform]\r\nDevices = emulator:drives:16\r\nUI=headless\r\n"
                                          "Operator=\r\n[Other]\r\nWorkgroup=NOT-HERE\r\n";
    }
    // Blanks around the equals sign and the carriage return are dropped, while the colons inside
    // the value stay.
    EXPECT_EQ(plat::setting("Devices", "sg"), "emulator:drives:16");
    EXPECT_EQ(plat::setting("ui", "fltk"), "headless");            // keys ignore case
    EXPECT_EQ(plat::setting("Operator", "none"), "none");          // empty counts as unset
    EXPECT_EQ(plat::setting("Workgroup", "WORKGROUP"), "WORKGROUP");  // other sections are not read

    setenv("TXK461_UI", "fltk", 1);
    EXPECT_EQ(plat::setting("UI", "x"), "fltk");                   // the environment wins
    setenv("TXK461_UI", "", 1);
    EXPECT_EQ(plat::setting("UI", "x"), "headless");               // an empty variable does not
    // The file has this key under another section only, so the value can come from nowhere but the
    // environment.
    setenv("TXK461_WORKGROUP", "LINE7", 1);
    EXPECT_EQ(plat::setting("Workgroup", "WORKGROUP"), "LINE7");
    unsetenv("TXK461_UI");
    unsetenv("TXK461_WORKGROUP");
    EXPECT_EQ(plat::settingEnvName("Devices"), "TXK461_DEVICES");
    EXPECT_EQ(plat::settingEnvName("DebugLog"), "TXK461_DEBUGLOG");
}

// --- debug channel ---

TEST_F(InTempFolder, DebugChannelIsOffByDefaultAndFollowsTheSetting) {
    // Asks for the debug switch in a forked child, so the environment change and whatever the
    // child's lookup remembers stay out of the parent and of the next case. The child's exit
    // status carries the answer: 1 for on, 0 for off.
    auto childSays = [](const char* conf, const char* env) {
        pid_t pid = fork();
        if (pid == 0) {
            if (conf) std::ofstream("TXK461MP.conf") << conf;
            if (env) setenv("TXK461_DEBUGLOG", env, 1);
            // _exit leaves without running the exit handlers and stream flushes inherited from the
            // test program.
            _exit(plat::debugEnabled() ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // The child wrote the file into the folder it shares with the parent, so it is removed
        // once the child has ended and the next case starts without it.
        std::remove("TXK461MP.conf");
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };
    EXPECT_FALSE(childSays(nullptr, nullptr));
    EXPECT_TRUE(childSays("[Platform]\nDebugLog=1\n", nullptr));
    EXPECT_FALSE(childSays("[Platform]\nDebugLog=0\n", nullptr));
    EXPECT_TRUE(childSays(nullptr, "1"));
}

// Each call must reach the sink as a single line: a trailing line end is cut off, a line end
// inside the text becomes a blank, and a text of 5001 characters arrives whole. The call made
// while the channel is off leaves no entry, so four lines are expected from five calls.
TEST(DebugChannel, OneLinePerCall) {
    std::vector<std::string> lines;
    std::mutex m;
    plat::installDebugSink([&](const std::string& l) {
        std::lock_guard<std::mutex> g(m);
        lines.push_back(l);
    });
    plat::setDebugEnabled(false);
    plat::debugOut("not shown %d", 1);
    EXPECT_TRUE(lines.empty());
    plat::setDebugEnabled(true);
    plat::debugOut("DoTest Error = 0x%x", 0x1203);
    plat::debugOut("WindowProc::ISP_TIMEOUTAFTERFOUND_settimer\r\n");
    plat::debugOut("two\nlines");
    std::string longText(5000, 'x');
    plat::debugOut("%s!", longText.c_str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "DoTest Error = 0x1203");
    EXPECT_EQ(lines[1], "WindowProc::ISP_TIMEOUTAFTERFOUND_settimer");
    EXPECT_EQ(lines[2], "two lines");
    EXPECT_EQ(lines[3], longText + "!");
    // The sink holds references to this test's locals and must be gone before they are.
    plat::installDebugSink(nullptr);
    plat::setDebugEnabled(false);
}

// --- page memory ---

// Memory let go is handed to the next block of its size: asked for zeros, that block must not
// show what its last owner wrote.
TEST(PageMemory, ABlockUsedBeforeComesZeroWhenZeroIsAskedFor) {
    // 12388 bytes, not a whole number of 4096-byte steps, so the block may come out larger than
    // asked for.
    constexpr size_t kBytes = 3 * 4096 + 100;
    for (int round = 0; round < 3; ++round) {
        plat::PageMemory used(kBytes, plat::PageMemory::Content::kAny);
        ASSERT_FALSE(used.empty());
        ASSERT_GE(used.size(), kBytes);
        // Dirties the block up to size(), not just the bytes asked for, so leftovers in the
        // rounded-up tail would show as well.
        std::memset(used.data(), 0xA5, used.size());
        // Assigning an empty object gives the block back before the next request, which makes its
        // reuse possible.
        used = plat::PageMemory();
        plat::PageMemory fresh(kBytes);
        ASSERT_FALSE(fresh.empty());
        EXPECT_TRUE(std::all_of(fresh.data(), fresh.data() + fresh.size(), [](uint8_t b) { return b == 0; }))
            << "round " << round;
    }
    // A move hands the block over and leaves the source empty, so one object owns it at a time.
    plat::PageMemory moved(100);
    plat::PageMemory to(std::move(moved));
    EXPECT_TRUE(moved.empty());
    EXPECT_FALSE(to.empty());
    EXPECT_TRUE(plat::PageMemory(0).empty());
}

// --- message boxes ---

TEST(MessageBox, DefaultAnswersWithoutHandler) {
    plat::installMessageBoxHandler(nullptr);
    // With no handler the answer is the agreeing button: OK for the first two styles, Yes for the
    // third. Icon bits do not change it.
    EXPECT_EQ(plat::messageBox("Parameter file not found!", "TXK461MP", plat::mb::Ok | plat::mb::IconError), plat::IDOK);
    EXPECT_EQ(plat::messageBox("Go on?", "TXK461MP", plat::mb::OkCancel), plat::IDOK);
    EXPECT_EQ(plat::messageBox("Go on?", "TXK461MP", plat::mb::YesNo | plat::mb::IconWarning), plat::IDYES);
    // The numbers match those of the Windows API, so they are pinned here as values and not just
    // as names.
    EXPECT_EQ(plat::IDOK, 1);
    EXPECT_EQ(plat::IDCANCEL, 2);
    EXPECT_EQ(plat::IDYES, 6);
    EXPECT_EQ(plat::IDNO, 7);
    EXPECT_EQ(plat::mb::IconError, 0x10u);
    EXPECT_EQ(plat::mb::IconWarning, 0x30u);
    EXPECT_EQ(plat::mb::IconInformation, 0x40u);
}

// Eight threads ask at once and one more question follows from the test's own thread. The handler
// answers with Cancel or No, which the default would not give for these styles, so the results
// show that the handler was asked.
TEST(MessageBox, HandlerCalledFromAnyThread) {
    struct Shown {
        std::string text, caption;
        unsigned style;
    };
    std::mutex m;
    std::vector<Shown> shown;
    {
        plat::ScopedMessageBoxHandler h([&](const std::string& t, const std::string& c, unsigned s) {
            // The handler can run on several threads together, and the vector needs the lock.
            std::lock_guard<std::mutex> g(m);
            shown.push_back({t, c, s});
            return (s & plat::mb::ButtonsMask) == plat::mb::YesNo ? plat::IDNO : plat::IDCANCEL;
        });
        std::vector<std::thread> ts;
        std::atomic<int> answers{0};
        for (int i = 0; i < 8; ++i)
            ts.emplace_back([&, i] {
                int r = plat::messageBox("slot " + std::to_string(i), "Error", plat::mb::OkCancel | plat::mb::IconError);
                if (r == plat::IDCANCEL) ++answers;
            });
        // After the joins nothing else adds entries, so the question asked next is sure to be the
        // last one recorded.
        for (auto& t : ts) t.join();
        EXPECT_EQ(answers.load(), 8);
        EXPECT_EQ(plat::messageBox("q", "c", plat::mb::YesNo), plat::IDNO);
    }
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown.back().text, "q");
    EXPECT_EQ(shown.back().caption, "c");
    // Which thread came first is open, so only the style, the same for all eight, is checked here.
    EXPECT_EQ(shown[0].style, plat::mb::OkCancel | plat::mb::IconError);
    // The scoped handler is gone again.
    EXPECT_EQ(plat::messageBox("after", "c", plat::mb::Ok), plat::IDOK);
    // Still 8 + 1 entries: the last box was answered without the old handler.
    EXPECT_EQ(shown.size(), 9u);
}

// --- libraries ---

TEST(Library, LoadsFromTheProgramFolderOnly) {
    std::string error;
    plat::Library lib = plat::Library::openFromProgramFolder("libtxk_probe.so", &error);
    ASSERT_TRUE(lib.isOpen()) << error;
    // The caller supplies the function type; nothing in the lookup by name can check it against
    // the library.
    auto answer = lib.function<int (*)()>("txk_probe_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.symbol("no_such_export"), nullptr);
    // The handle moves with the object, and the old one reports closed, so the two do not both own
    // the library.
    plat::Library moved = std::move(lib);
    EXPECT_FALSE(lib.isOpen());
    EXPECT_TRUE(moved.isOpen());
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    // A lookup after close() gives null; the pointer fetched earlier must not be called from here
    // on.
    EXPECT_EQ(moved.symbol("txk_probe_answer"), nullptr);
}

// A name must be a bare file name. Separators of either kind are refused, and so are an empty name
// and two dots in a row, even in "x..so", which names no other folder. The error text tells a
// refusal from a file that was not found.
TEST(Library, RefusesPathsAndMissingFiles) {
    for (const char* bad : {"", "../libtxk_probe.so", "sys/libtxk_probe.so", "/usr/lib/libc.so.6", "..",
                            "x..so", "sub\\lib.so", "./libtxk_probe.so"}) {
        std::string error;
        EXPECT_FALSE(plat::Library::acceptableName(bad)) << bad;
        EXPECT_FALSE(plat::Library::openFromProgramFolder(bad, &error).isOpen()) << bad;
        EXPECT_NE(error.find("refused"), std::string::npos) << bad;
    }
    EXPECT_TRUE(plat::Library::acceptableName("QUARTZ_LUT.so"));
    std::string error;
    EXPECT_FALSE(plat::Library::openFromProgramFolder("libnot_there.so", &error).isOpen());
    EXPECT_FALSE(error.empty());
    // A library that the search path would find is not loaded: only the program's folder counts.
    EXPECT_FALSE(plat::Library::openFromProgramFolder("libc.so.6").isOpen());
}

}  // namespace
