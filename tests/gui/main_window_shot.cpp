// Opens the production program's main window with FLTK, saves a screenshot and checks that the
// slot boxes were drawn where template 102 puts them: grey after the slot-box reset.
// Usage: main_window_shot <png path>. Exit code 0 when the screenshot shows them.
#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/window/main_window.h"
#include "app/window/window_icons.h"
#include "platform/ui/event_loop.h"
#include "tests/gui/screenshot.h"
#include "platform/ui/fltk/fltk_backend.h"

namespace ui = plat::ui;

namespace {

using guitest::pixelAt;

// Takes the screenshot once the window has been shown for a while, then closes the window.
class Shooter : public ui::TimerTarget {
public:
    Shooter(CTXK461MPDlg& window, std::string png) : window_(window), png_(std::move(png)) {}
    void onTimer(int) override {
        ui::loop().killTimer(this, 1);
        Fl::flush();
        bool saved = guitest::saveScreen(png_);
        bool grey = true;
        for (int slot : {0, 15}) {
            ui::Rect r = window_.SlotBoxes[slot]->rect();
            ui::Rect outer = window_.windowRect();
            std::string pixel = pixelAt(png_, outer.left + r.right - 8, outer.top + r.bottom - 8);
            std::cout << "slot box " << slot << ' ' << pixel << '\n';
            grey = grey && pixel == "#808080";
        }
        ok = saved && grey;
        window_.endDialog(0);
    }
    bool ok = false;

private:
    CTXK461MPDlg& window_;
    std::string png_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: main_window_shot <png path>\n";
        return 2;
    }
    ui::fltk::install();
    InstallWindowIcons();
    CTXK461MPDlg window;
    window.SetCommandLine({"txk461mp-w5"});
    Shooter shooter(window, argv[1]);
    ui::loop().setTimer(&shooter, 1, 1500);
    window.doModal();
    std::cout << (shooter.ok ? "screenshot saved: " : "screenshot check failed: ") << argv[1] << '\n';
    return shooter.ok ? 0 : 1;
}
