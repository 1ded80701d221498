// The production program killed (as by a power cut) in each phase of a sixteen-drive run, then
// started again: the next run passes every drive, no serial number is handed out twice, and the
// counter and log files stay well-formed.
#include <signal.h>
#include <unistd.h>

#include <regex>
#include <set>

#include "platform/ini/ini.h"
#include "tests/integration/program_run.h"

namespace {

constexpr int kDrives = 16;
constexpr const char* kStart = "click 1004\nwait idle\nquit\n";
constexpr const char* kParameters = "'INI:.\\production.ini'";

class KilledRunTest : public ProgramRunTest {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        fs::copy(TXK_SAMPLES_DIR, dir_, fs::copy_options::recursive);
    }

    // Runs the production program and kills it with SIGKILL once its output holds marker for
    // the nth time; the output up to then. False when the run ended before.
    bool runUntilKilled(const std::string& marker, int nth, std::string& out) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string command = commandFor(TXK_PROGRAM_W5, kStart, kDrives, kParameters);
        const pid_t child = fork();
        if (child == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        bool killed = false;
        char buffer[4096];
        for (ssize_t n; !killed && (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
            out.append(buffer, static_cast<size_t>(n));
            int seen = 0;
            for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1)) ++seen;
            if (seen >= nth) killed = kill(child, SIGKILL) == 0;
        }
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return killed && WIFSIGNALED(status);
    }

    // The serial numbers of the log lines; every line well-formed.
    std::vector<std::string> loggedSerials() {
        static const std::regex line(R"(.*Drive: [D-S], .*Serial Number: ([0-9A-F]*), .*Status: (PASS|Fail.*)\r)");
        std::vector<std::string> serials;
        for (const std::string& l : logLines("LOGFILE")) {
            std::smatch m;
            EXPECT_TRUE(std::regex_match(l, m, line)) << l;
            if (m.size() > 1 && l.find("Status: PASS") != std::string::npos) serials.push_back(m[1]);
        }
        return serials;
    }

    // The counter of the serial-number file (the one .TXT file of the folder that keeps it).
    std::optional<uint32_t> counter() {
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() != ".TXT") continue;
            return plat::ini::readNumber(entry.path().string(), "Customize Info", "Serial Number");
        }
        return std::nullopt;
    }
};

TEST_F(KilledRunTest, EveryPhaseCutShortLeavesTheLineAbleToRunWithoutRepeatingASerial) {
    struct KillPoint {
        const char* what;
        const char* marker;
        int nth;
    };
    const KillPoint points[] = {
        {"first preformat", "Preformating..", 1},
        {"preformats of every drive", "Preformating..", kDrives},
        {"last preformat results", "Drive: ", kDrives - 2},
        {"first test", "Testing...", 1},
        {"half the tests", "Testing...", kDrives / 2},
        {"results of the test phase", "Drive: ", kDrives + 5},
    };
    for (const KillPoint& p : points) {
        SCOPED_TRACE(p.what);
        std::string killedOut;
        ASSERT_TRUE(runUntilKilled(p.marker, p.nth, killedOut)) << killedOut;
        const size_t linesBefore = logLines("LOGFILE").size();
        auto [out, code] = runProgram(TXK_PROGRAM_W5, kStart, kDrives, kParameters);
        ASSERT_EQ(code, 0) << out;
        EXPECT_EQ(out.find("Can't build PD"), std::string::npos) << out;
        // The run after the kill built and passed every drive.
        const std::vector<std::string> lines = logLines("LOGFILE");
        ASSERT_EQ(lines.size(), linesBefore + kDrives) << out;
        for (size_t i = linesBefore; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find("Status: PASS\r"), std::string::npos) << lines[i];
        const std::vector<std::string> serials = loggedSerials();
        const std::set<std::string> distinct(serials.begin(), serials.end());
        EXPECT_EQ(distinct.size(), serials.size()) << "a serial number was handed out twice";
        EXPECT_NE(counter(), std::nullopt);
    }
}

}  // namespace
