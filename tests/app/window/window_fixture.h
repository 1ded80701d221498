// The main window on a headless user interface, a virtual clock (the settle and removal waits of a
// Start take seconds), emulated drives and a working folder of the test's own. The window runs
// modally; a test hands it what to do once it is open and reads what it showed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "records/globals.h"
#include "app/window/main_window.h"
#include "app/window/window_icons.h"
#include "platform/ini/ini.h"
#include "platform/shell/shell.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/messagebox.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/headless/headless_backend.h"
#include "platform/ui/message_box.h"
#include "tests/support/temp_folder.h"

// A headless backend that also tells the test of every text a control takes.
class ObservedBackend : public plat::ui::headless::HeadlessBackend {
public:
    ObservedBackend(std::ostream* out)
        : HeadlessBackend({.trace = true, .autoAnswer = false, .screen = {1024, 726}}, out) {}
    void textChanged(plat::ui::Control& control) override {
        HeadlessBackend::textChanged(control);
        if (onText) onText(control);
    }
    void opened(plat::ui::Dialog& dialog) override {
        HeadlessBackend::opened(dialog);
        if (onOpened) onOpened(dialog);
    }
    std::function<void(plat::ui::Control&)> onText;
    std::function<void(plat::ui::Dialog&)> onOpened;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.emplace().path();
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        setenv("TMPDIR", dir_.c_str(), 1);
        plat::installClock(&clock_);
        plat::ui::installBackend(&backend_);
        InstallWindowIcons();
        previousHandler_ = plat::installMessageBoxHandler(plat::ui::showMessageBox);
        ParameterData.Reset();
        ParameterData.Running = 0;
        SlotTable.Reset();
        ReportFiles = TReportFileSet();
        RunState.DeviceChangeSeen = 0;
        DialogLayout = TDialogLayout();
        plat::setDebugEnabled(true);
        plat::installDebugSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(debugLock_);
            debug_.push_back(line);
        });
    }
    void TearDown() override {
        plat::shell::waitForStarted();
        plat::installDebugSink(nullptr);
        plat::setDebugEnabled(false);
        plat::installMessageBoxHandler(previousHandler_);
        plat::ui::loop().pumpPending();
        plat::ui::loop().resetQuit();
        plat::ui::installBackend(nullptr);
        plat::storage::installBackend(nullptr);
        plat::installClock(nullptr);
        unsetenv("TMPDIR");
        std::filesystem::current_path(previousFolder_);
        temp_.reset();
    }

    // count factory-new emulated drives (before the window is made).
    void attach(int count, emu::DriveKind kind = emu::DriveKind::kPlain) {
        auto backend = std::make_unique<emu::EmulatorBackend>((dir_ / "drives").string(), count, kind);
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
    }
    emu::Drive& drive(int i) { return emulator_->farm().drive(i); }

    static std::filesystem::path fixtures() {
        const char* folder = std::getenv("TXK_FIXTURES");
        return std::filesystem::path(folder ? folder : "") / "window";
    }
    // tests/fixtures/window/<name> into the working folder as `as`.
    void copyFixture(const std::string& name, const std::string& as) {
        std::filesystem::copy_file(fixtures() / name, dir_ / as, std::filesystem::copy_options::overwrite_existing);
    }
    void setKey(const std::string& file, const std::string& section, const std::string& key, const std::string& v) {
        ASSERT_TRUE(plat::ini::writeString(file, section, key, v));
    }

    // A parameter file of the working folder whose [Parameter Mark] "Parameter Type" is type.
    static void writeParameterFile(const std::string& name, const std::string& type) {
        std::ofstream(name) << "[Parameter Mark]\nParameter Type=" << type << "\n";
    }

    // Opens the window, runs `what` once it is open, then closes it.
    void run(CTXK461MPDlg& window, const std::function<void()>& what) {
        window.postToSelf([&] {
            what();
            window.endDialog(0);
        });
        window.doModal();
    }
    // Answers the next message boxes, in order.
    void answer(int count) {
        for (int i = 0; i < count; ++i) backend_.answerNextMessageBox(plat::IDOK);
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : backend_.messageBoxes()) texts.push_back(box.text);
        return texts;
    }
    int debugCount(const std::string& line) {
        std::lock_guard<std::mutex> guard(debugLock_);
        int n = 0;
        for (const auto& d : debug_) n += d == line;
        return n;
    }
    // Lines the trace printed that begin with prefix.
    std::vector<std::string> traced(const std::string& prefix) const {
        std::vector<std::string> lines;
        std::istringstream in(trace_.str());
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    static std::string readText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::optional<txktest::TempFolder> temp_;
    std::filesystem::path dir_;
    std::filesystem::path previousFolder_;
    plat::VirtualClock clock_;
    std::ostringstream trace_;
    ObservedBackend backend_{&trace_};
    plat::MessageBoxHandler previousHandler_;
    emu::EmulatorBackend* emulator_ = nullptr;
    std::mutex debugLock_;
    std::vector<std::string> debug_;
};

