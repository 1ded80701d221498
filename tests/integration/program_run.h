// Runs of the two programs themselves, headless, on emulated drives kept in a folder of the
// test's own, with the operator's part played by a script.
#pragma once

#include <gtest/gtest.h>
#include <optional>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.emplace().path();
    }
    void TearDown() override { temp_.reset(); }

    // Runs the program in the test's folder with the operator script and the program's arguments;
    // its output and exit code.
    // settings: more variables, which override those the run sets ("TXK461_UI=fltk ...").
    std::pair<std::string, int> runProgram(const char* program, const std::string& script, int drives,
                                           const std::string& arguments = "", const std::string& settings = "") {
        FILE* pipe = popen(commandFor(program, script, drives, arguments, settings).c_str(), "r");
        std::string out;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        const int status = pclose(pipe);
        return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    // The shell command that runs the program (as the shell's own process) in the test's folder
    // with the operator script, its output and errors together.
    std::string commandFor(const char* program, const std::string& script, int drives,
                           const std::string& arguments, const std::string& settings = "") {
        std::ofstream(dir_ / "operator.txt") << script;
        return "cd '" + dir_.string() + "' && TMPDIR='" + dir_.string() + "' TXK461_DEVICES='emulator:" +
               (dir_ / "drives").string() + ":" + std::to_string(drives) +
               "' TXK461_UI=headless TXK461_TRACE=all TXK461_OPERATOR=operator.txt " + settings + " exec '" +
               program + "' " + arguments + " 2>&1";
    }

    // The lines of the log files (LOGFILE or QCLOGFILE) the programs wrote into the report folder.
    std::vector<std::string> logLines(const std::string& kind) const {
        std::vector<std::string> lines;
        const fs::path reports = dir_ / "Reports";
        if (!fs::exists(reports)) return lines;
        for (const auto& entry : fs::directory_iterator(reports)) {
            if (entry.path().filename().string().rfind(kind + "-", 0) != 0) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        return lines;
    }

    // The last line of a program's output.
    static std::string lastLine(const std::string& out) {
        const size_t end = out.find_last_not_of('\n');
        if (end == std::string::npos) return "";
        const size_t begin = out.rfind('\n', end);
        return out.substr(begin == std::string::npos ? 0 : begin + 1, end + 1 - (begin == std::string::npos ? 0 : begin + 1));
    }

    std::optional<txktest::TempFolder> temp_;
    fs::path dir_;
};
