// The window's small commands: the About item, the QC and Lock boxes, the parameter choice, the
// hidden developer button, and painting of the build tag.
#include "app/controls/about_dlg.h"
#include "records/globals.h"
#include "app/window/main_window.h"
#include "device/flash_detail.h"
#include "records/build_info.h"

namespace ui = plat::ui;

namespace {

ui::Font BuildTagFont() {
    ui::Font font;
    font.face = "Arial";
    font.height = 48;
    font.weight = 400;
    return font;
}

}  // namespace

void CTXK461MPDlg::OnSysCommand(int command) {
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.doModal();
    }
}

std::string CTXK461MPDlg::BuildTag() { return QCBuild ? "05 W6" : "05 W5"; }

// The tag's font is given to its static once; the static paints the tag on every repaint.
void CTXK461MPDlg::OnPaint() {
    const ui::Font font = BuildTagFont();
    const ui::Font current = BuildTagStatic.font();
    if (current.face != font.face || current.height != font.height || current.weight != font.weight) {
        BuildTagStatic.setFont(font);
    }
}

void CTXK461MPDlg::paintBuildTag(ui::Painter& p) {
    p.setFont(BuildTagStatic.font());
    p.drawString(BuildTag(), {0, 0}, ui::rgb(0, 0, 255));
}

void CTXK461MPDlg::paintBackground(ui::Painter& p) {
    OnPaint();
    ui::Dialog::paintBackground(p);
}

void CTXK461MPDlg::OnQc() { UpdateData(true); }

// The parameter file stays what the running jobs read until the run has ended.
void CTXK461MPDlg::OnSelchangeParameterCombo() {
    if (LockFlag != 0 || ParameterData.Running) {
        return;
    }
    const int selected = ParameterCombo.currentSelection();
    const bool any = ParameterCombo.count() > 0 && selected >= 0;
    ParameterData.ParameterFilePath = ".\\" + (any ? ParameterCombo.itemText(selected) : std::string());
}

void CTXK461MPDlg::OnLock() {
    UpdateData(true);
    ParameterCombo.enable(LockFlag == 0 && !ParameterData.Running);
}

void CTXK461MPDlg::OnOutAllErr() {
    TFlashDetail detail{};
    getFlashDetails('H', &detail);
}
