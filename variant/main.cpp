// Each program: the drives from the platform setting Devices, the window system from UI (FLTK, or
// headless printing what the window shows), an operator script when one is set, then the main
// window until the operator closes it.
#include <malloc.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/globals.h"
#include "records/job_tally.h"
#include "app/window/application.h"
#include "app/window/run_progress.h"
#include "app/window/window_icons.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/storage/storage.h"
#include "platform/sys/settings.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless/headless_backend.h"
#include "platform/ui/headless/operator_script.h"
#include "variant/platform_settings.h"
#include "variant/select_backend.h"
#ifdef TXK_HAVE_FLTK
#include "platform/ui/fltk/fltk_backend.h"
#endif

namespace {

namespace hl = plat::ui::headless;

// Each emulated drive that the operator's action names (-1: all); false when there is none.
template <class Action>
bool onEmulatedDrives(int drive, Action action) {
    auto* emulator = dynamic_cast<emu::EmulatorBackend*>(&plat::storage::backend());
    if (emulator == nullptr) return false;
    emu::Farm& farm = emulator->farm();
    if (drive >= farm.count()) return false;
    for (int i = 0; i < farm.count(); ++i) {
        if (drive < 0 || drive == i) action(farm.drive(i));
    }
    return true;
}

hl::OperatorHooks EmulatorOperatorHooks() {
    hl::OperatorHooks hooks;
    hooks.replug = [](int drive) { return onEmulatedDrives(drive, [](emu::Drive& d) { d.replug(); }); };
    hooks.writeProtect = [](int drive, bool on) {
        return onEmulatedDrives(drive, [on](emu::Drive& d) { d.setWriteProtect(on); });
    };
    hooks.idle = [] { return ParameterData.Running == 0 && plat::ui::Dialog::openDialogs().size() == 1; };
    return hooks;
}

// The window system of the UI setting; false when it cannot start (the reason is printed).
bool InstallUserInterface(bool& headless) {
    headless = plat::setting("UI", "fltk") == "headless";
#ifdef TXK_HAVE_FLTK
    if (!headless) {
        if (!plat::ui::fltk::displayAvailable()) {
            std::cerr << "UI=fltk: no display can be opened; set TXK461_UI=headless to run without one\n";
            return false;
        }
        plat::ui::fltk::install();
        return true;
    }
#endif
    headless = true;
    hl::HeadlessBackend& backend = hl::installFromSettings();
    // A scripted operator answers the message boxes itself.
    backend.setAutoAnswer(plat::setting("Operator", "").empty());
    return true;
}

// Each drive's Start allocates and frees buffers of a megabyte and more (a FAT, a format's
// tables, transfer pieces). Kept in the heap once freed, they serve the next drive; as fresh
// mappings they would cost page faults, zeroing and unmapping every time.
void KeepLargeBuffersInTheHeap() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h" || word == "--help") return true;
    }
    return false;
}

// The exit status of a scripted run, said in its last line: 0 only when every job passed and
// the script was carried out to its end.
int ScriptedRunStatus(const hl::OperatorScript& script) {
    const int passed = JobTally.Passed, failed = JobTally.Failed, stopped = JobTally.StartsStopped;
    std::string problems;
    auto add = [&](const std::string& text) { problems += (problems.empty() ? "" : "; ") + text; };
    if (failed) add(std::to_string(failed) + " of " + std::to_string(passed + failed) + " jobs failed");
    if (stopped) add(std::to_string(stopped) + " Start(s) stopped with an error");
    if (script.linesNotCarriedOut()) add(std::to_string(script.linesNotCarriedOut()) + " script line(s) not carried out");
    if (script.gaveUp()) add("the operator gave up waiting");
    if (problems.empty()) {
        std::cout << "run passed: " << passed << " jobs passed\n";
        return 0;
    }
    std::cout << "run failed: " << problems << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    KeepLargeBuffersInTheHeap();
    if (AsksForHelp(argc, argv)) {
        PrintUsage(std::cout, argc > 0 ? argv[0] : "txk461mp");
        return 0;
    }
    if (const auto refused = RefusedSetting()) {
        std::cerr << *refused << '\n';
        return 2;
    }
    const std::string operatorFile = plat::setting("Operator", "");
    std::optional<std::vector<std::string>> lines;
    if (!operatorFile.empty()) {
        lines = hl::OperatorScript::readFile(operatorFile);
        if (!lines) {
            std::cerr << "Operator (TXK461_OPERATOR): the file \"" << operatorFile << "\" cannot be read\n";
            return 2;
        }
    }
    const std::string devices = plat::setting("Devices", "sg");
    if (!selectBackend(devices)) {
        std::cerr << "Devices (TXK461_DEVICES) \"" << devices << "\": the drives cannot be attached\n";
        return 2;
    }
    bool headless = false;
    if (!InstallUserInterface(headless)) return 2;
    if (headless) SetRunProgressOutput(&std::cout);
    InstallWindowIcons();
    std::unique_ptr<hl::OperatorScript> script;
    if (headless && lines) {
        script = std::make_unique<hl::OperatorScript>(std::move(*lines), EmulatorOperatorHooks(), std::cout);
        script->start();
    }
    CTXK461MPApp app;
    app.InitInstance(std::vector<std::string>(argv, argv + argc));
    plat::ui::loop().quit(0);
    if (!script) return 0;
    script->join();
    return ScriptedRunStatus(*script);
}
