// Runs Starts in the program's real window on four emulated drives and keeps screenshots of what
// the operator sees. The production build: idle, during the preformat, and after the run. The QC
// build (on the drives production built): every slot green, then one slot red with its code.
// After each run the window must look as it does when drawn anew: a visible control that was not
// drawn (or drawn over) fails the check.
// Usage: main_window_run <samples folder> <screenshot folder>, in a working folder that the
// production run and then the QC run share. Exit code 0 when every check held.
#include <FL/Fl.H>
#include <FL/x.H>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/window/main_window.h"
#include "app/window/window_icons.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/storage/storage.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/fltk/fltk_backend.h"
#include "records/build_info.h"
#include "records/globals.h"
#include "tests/gui/screenshot.h"

namespace ui = plat::ui;
namespace fs = std::filesystem;

namespace {

constexpr int kDrives = 4;
constexpr uint8_t kStartStopUnit = 0x1B, kRead10 = 0x28;

emu::Farm& Farm() { return dynamic_cast<emu::EmulatorBackend&>(plat::storage::backend()).farm(); }

// The drives are plugged in again. holdResults: their eject is refused, so that each result stays
// shown until the drive is pulled, as on the line. failing: the drive whose reads all fail (-1:
// none).
void PlugDrives(bool holdResults, int failing) {
    emu::Fault refuse;
    refuse.times = 0;  // every matching command
    for (int i = 0; i < kDrives; ++i) {
        emu::Drive& d = Farm().drive(i);
        d.clearFaults();
        d.replug();
        refuse.opcode = kStartStopUnit;
        if (holdResults) d.addFault(refuse);
        refuse.opcode = kRead10;
        if (i == failing) d.addFault(refuse);
    }
}

void PullDrives() {
    for (int i = 0; i < kDrives; ++i) Farm().drive(i).pull();
}

// Steps taken on a timer while the window runs: each waits for what it names, then acts.
class Runner : public ui::TimerTarget {
public:
    struct Step {
        std::string waitsFor;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    Runner(CTXK461MPDlg& window, fs::path shots) : window_(window), shots_(std::move(shots)) {}

    void add(Step step) { steps_.push_back(std::move(step)); }
    // Timer 1 takes the next step when it is ready; timer 2 ends a check that hangs.
    void onTimer(int id) override {
        if (id == 1 && next_ < steps_.size() && steps_[next_].ready()) {
            std::cout << "step: " << steps_[next_].waitsFor << '\n' << std::flush;
            steps_[next_++].act();
        }
        if (id == 2 || next_ == steps_.size()) {
            ui::loop().killTimers(this);
            window_.endDialog(0);
        }
    }

    // Saves the screen as name.png and checks that drawing the whole window anew changes nothing.
    void shoot(const std::string& name) {
        const std::string shown = (shots_ / (name + ".png")).string();
        const std::string redrawn = (shots_ / (name + "-redrawn.png")).string();
        Fl::flush();
        XSync(fl_display, False);
        bool saved = guitest::saveScreen(shown);
        window_.invalidate();
        Fl::flush();
        XSync(fl_display, False);
        saved = saved && guitest::saveScreen(redrawn);
        const int differing = saved ? guitest::differingPixels(shown, redrawn) : -1;
        std::cout << name << ": " << differing << " pixels differ from the window drawn anew\n";
        failed_ |= differing != 0;
    }

    // The colour the screenshot shows inside slot box i, near its bottom-right corner.
    std::string slotColour(const std::string& name, int slot) {
        const ui::Rect r = window_.SlotBoxes[slot]->rect();
        return colourAt(name, {r.right - 8, r.bottom - 8});
    }
    // The middle of a button's 32-pixel icon, which sits 3 pixels below the button's top: the
    // white of its sign.
    void expectIconShown(const std::string& name, const ui::Control& button, const std::string& what) {
        const ui::Rect r = button.rect();
        expect(colourAt(name, {r.left + r.width() / 2, r.top + 3 + 16}) == "#FFFFFF", name + ": the " + what + " icon");
    }
    void expect(bool held, const std::string& what) {
        std::cout << (held ? "ok: " : "FAILED: ") << what << '\n';
        failed_ |= !held;
    }

    std::string colourAt(const std::string& name, ui::Point inWindow) {
        const ui::Rect outer = window_.windowRect();
        return guitest::pixelAt((shots_ / (name + ".png")).string(), outer.left + inWindow.x, outer.top + inWindow.y);
    }

    bool timedOut() const { return next_ < steps_.size(); }
    bool failed() const { return failed_ || timedOut(); }

private:
    CTXK461MPDlg& window_;
    fs::path shots_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool failed_ = false;
};

bool AnySlotShows(CTXK461MPDlg& w, const std::string& text) {
    for (int i = 0; i < kDrives; ++i) {
        if (w.SlotBoxes[i]->text().find(text) != std::string::npos) return true;
    }
    return false;
}

bool EverySlotShowsItsResult(CTXK461MPDlg& w) {
    for (int i = 0; i < kDrives; ++i) {
        if (w.SlotBoxes[i]->text().find(" MB") == std::string::npos) return false;
    }
    return true;
}

void ClickStart(CTXK461MPDlg& w) {
    ui::loop().post([&w] { w.onCommand(IDC_START, ui::notify::Clicked); });
}

void AddProductionSteps(Runner& run, CTXK461MPDlg& w) {
    run.add({"the window is shown", [] { return true; }, [&] {
                 run.shoot("production-idle");
                 PlugDrives(false, -1);
                 ClickStart(w);
             }});
    run.add({"the preformat", [&] { return AnySlotShows(w, "Preformating.."); },
             [&] { run.shoot("production-preformat"); }});
    run.add({"the end of the run", [] { return ParameterData.Running == 0; },
             [&] {
                 run.shoot("production-after-run");
                 run.expectIconShown("production-after-run", w.EjectButton, "Eject");
                 run.expectIconShown("production-after-run", w.StartButton, "Start");
             }});
}

void AddQcRun(Runner& run, CTXK461MPDlg& w, const std::string& name, int failing) {
    run.add({"the window takes a Start", [] { return ParameterData.Running == 0; }, [&w, failing] {
                 PlugDrives(true, failing);
                 ClickStart(w);
             }});
    run.add({"every result of " + name, [&] { return EverySlotShowsItsResult(w); }, [&run, name, failing] {
                 run.shoot(name);
                 for (int i = 0; i < kDrives; ++i) {
                     const std::string expected = i == failing ? "#FF0000" : "#00FF00";
                     run.expect(run.slotColour(name, i) == expected, name + ": slot " + std::to_string(i + 1) + " " + expected);
                 }
                 PullDrives();
             }});
    run.add({"the end of " + name, [] { return ParameterData.Running == 0; }, [&run, &w, name] {
                 run.shoot(name + "-after-run");
                 run.expectIconShown(name + "-after-run", w.EjectButton, "Eject");
             }});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: main_window_run <samples folder> <screenshot folder>\n";
        return 2;
    }
    const fs::path samples = argv[1], shots = argv[2];
    fs::create_directories(shots);
    // Production begins with factory-new drives and the day's first counts.
    if (!QCBuild) {
        fs::remove_all("drives");
        fs::remove_all("Reports");
    }
    fs::copy(samples, ".", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    plat::storage::installBackend(emu::makeEmulatorBackend("drives", kDrives));
    ui::fltk::install();
    InstallWindowIcons();
    CTXK461MPDlg window;
    window.SetCommandLine({"txk461mp", QCBuild ? "INI:.\\qc.ini" : "INI:.\\production.ini"});
    Runner run(window, shots);
    if (QCBuild) {
        AddQcRun(run, window, "qc-all-passed", -1);
        AddQcRun(run, window, "qc-one-failed", 0);
    } else {
        AddProductionSteps(run, window);
    }
    ui::loop().setTimer(&run, 1, 50);
    // A run that hangs ends the check.
    ui::loop().setTimer(&run, 2, 120000);
    window.doModal();
    if (run.timedOut()) std::cout << "FAILED: the runs did not reach their end\n";
    std::cout << (run.failed() ? "GUI run check failed\n" : "GUI run check passed\n");
    return run.failed() ? 1 : 0;
}
