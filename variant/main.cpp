// Each program: the drives from the platform setting Devices, the window system from UI (FLTK, or
// headless printing what the window shows), an operator script when one is set, then the main
// window until the operator closes it.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "records/globals.h"
#include "app/window/application.h"
#include "app/window/window_icons.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/storage/storage.h"
#include "platform/sys/settings.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless/headless_backend.h"
#include "platform/ui/headless/operator_script.h"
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

bool InstallUserInterface() {
#ifdef TXK_HAVE_FLTK
    if (plat::setting("UI", "fltk") != "headless") {
        plat::ui::fltk::install();
        return false;
    }
#endif
    hl::HeadlessBackend& headless = hl::installFromSettings();
    // A scripted operator answers the message boxes itself.
    headless.setAutoAnswer(plat::setting("Operator", "").empty());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string devices = plat::setting("Devices", "sg");
    if (!selectBackend(devices)) {
        std::fprintf(stderr, "Devices setting not usable: %s\n", devices.c_str());
        return 1;
    }
    const bool headless = InstallUserInterface();
    InstallWindowIcons();
    std::unique_ptr<hl::OperatorScript> script;
    const std::string operatorFile = plat::setting("Operator", "");
    if (headless && !operatorFile.empty()) {
        script = std::make_unique<hl::OperatorScript>(hl::OperatorScript::readFile(operatorFile),
                                                      EmulatorOperatorHooks(), std::cout);
        script->start();
    }
    CTXK461MPApp app;
    app.InitInstance(std::vector<std::string>(argv, argv + argc));
    plat::ui::loop().quit(0);
    return 0;
}
