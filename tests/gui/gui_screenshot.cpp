// Opens an FLTK window with the system's controls, saves a screenshot of the screen and checks
// that the controls were drawn where they sit: the failed slot box red, the passed one green.
// Then a worker thread asks a message box, which opens as a second window over the first and is
// answered with its OK button, and a key typed into the window gives its accelerator's command.
// Usage: gui_screenshot <png path>. Exit code 0 when all of it worked.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <atomic>
#include <string>
#include <thread>

#include <FL/Fl.H>

#include "app/controls/link_label.h"
#include "app/controls/owner_draw_button.h"
#include "app/controls/slot_status_edit.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/event_loop.h"
#include "tests/gui/screenshot.h"
#include "platform/sys/messagebox.h"
#include "platform/ui/fltk/fltk_backend.h"
#include "platform/ui/headless/driver.h"
#include "platform/ui/message_box.h"

namespace ui = plat::ui;

namespace {

const ui::Color kRed = ui::rgb(255, 0, 0), kGreen = ui::rgb(0, 255, 0);

using guitest::pixelAt;

class SampleWindow : public ui::Dialog {
public:
    explicit SampleWindow(std::string png)
        : Dialog({"TXK461MP GUI check", "Times New Roman", 8, {0, 0, 320, 160}}), png_(std::move(png)) {
        add(start, 1004, {230, 100, 60, 37}, "Start", ui::ws::TabStop);
        add(pass, 1009, {10, 10, 99, 55}, "PASS\r\nE:", ui::es::Multiline | ui::ws::Disabled);
        add(fail, 1010, {111, 10, 99, 55}, "FAIL (0102)\r\nF:", ui::es::Multiline | ui::ws::Disabled);
        create<ui::GroupBox>(1052, {215, 5, 100, 90}, "Test Informations");
        add(info, 1006, {220, 17, 90, 75}, {}, ui::ws::Border);
        add(qc, 1005, {10, 75, 38, 11}, "QC", ui::bs::AutoCheckBox);
        add(combo, 1008, {60, 75, 108, 93}, {}, ui::cbs::DropDownList | ui::cbs::Sort);
        add(label, 1200, {10, 100, 200, 20}, "Gradient label", ui::ss::Center);
        setAccelerators({{'S', 1004}});
        onClicked(1004, [this] {
            std::cout << "key S gave the Start command\n";
            endDialog(0);
        });
    }

    bool onInitDialog() override {
        ui::installIconLoader([](int id, int, int) { return ui::makePlainIcon(id, 32, 32, ui::rgb(0, 96, 200)); });
        start.SetIconIds(130, 0);
        start.SetImageAlign(COwnerDrawButton::kAlignAbove, 1);
        pass.SetDisabledColors(ui::rgb(0, 0, 0), kGreen);
        fail.SetDisabledColors(ui::rgb(0, 0, 0), kRed);
        info.addString("Path: .\\W5.ini");
        info.addString("Filename: W5.ini");
        combo.addString("W5.ini");
        combo.addString("A.ini");
        combo.setCurrentSelection(0);
        qc.setCheck(1);
        label.SetBkColor(ui::rgb(0, 0, 255), ui::rgb(255, 255, 255), 1).SetTextColor(ui::rgb(255, 255, 0));
        setTimer(1, 800);
        return true;
    }

    ~SampleWindow() override {
        if (asker_.joinable()) {
            asker_.join();
        }
    }

    void onTimer(int id) override {
        if (id == 1) {
            killTimer(1);
            Fl::flush();
            bool saved = guitest::saveScreen(png_);
            if (!saved || !drawn()) {
                endDialog(1);
                return;
            }
            asker_ = std::thread([this] { answer_ = plat::messageBox("Preformat Finished", "TXK461MP", plat::mb::OkCancel); });
            setTimer(2, 300);
        } else if (id == 2) {
            answerTheBox();
        } else if (id == 3) {
            std::cout << "the key gave no command\n";
            endDialog(1);
        }
    }

    // Runs inside the box's modal run (timers of every window fire there).
    void answerTheBox() {
        auto* box = dynamic_cast<ui::MessageBoxDialog*>(ui::headless::topDialog());
        if (box && !clicked_) {
            clicked_ = ui::headless::click(*box, plat::IDOK);
            return;
        }
        if (answer_ != 0) {
            killTimer(2);
            std::cout << "message box answered " << answer_ << '\n';
            if (answer_ != plat::IDOK) {
                endDialog(1);
                return;
            }
            typeKey('s');
            setTimer(3, 3000);
        }
    }

    // A key as the X server delivers it to the focused window.
    static void typeKey(char key) {
        static char text[2];
        text[0] = key;
        Fl::e_keysym = key;
        Fl::e_text = text;
        Fl::e_length = 1;
        Fl::handle(FL_KEYBOARD, Fl::first_window());
    }

    // The window sits at the screen's top-left corner: a point inside a box, away from its text.
    bool drawn() {
        auto inside = [this](const ui::Control& c) { return ui::Point{c.rect().right - 10, c.rect().bottom - 10}; };
        ui::Point p = inside(pass), f = inside(fail);
        std::string passPixel = pixelAt(png_, windowRect().left + p.x, windowRect().top + p.y);
        std::string failPixel = pixelAt(png_, windowRect().left + f.x, windowRect().top + f.y);
        std::cout << "pass box " << passPixel << ", fail box " << failPixel << '\n';
        return passPixel == "#00FF00" && failPixel == "#FF0000";
    }

    COwnerDrawButton start;
    CSlotStatusEdit pass, fail;
    ui::ListBox info;
    ui::CheckBox qc;
    ui::ComboBox combo;
    CLinkLabel label;

private:
    std::string png_;
    std::thread asker_;
    std::atomic<int> answer_{0};
    bool clicked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: gui_screenshot <png path>\n";
        return 2;
    }
    ui::fltk::install();
    SampleWindow window(argv[1]);
    int result = window.doModal();
    std::cout << (result == 0 ? "screenshot saved: " : "screenshot check failed: ") << argv[1] << '\n';
    return result == 0 ? 0 : 1;
}
