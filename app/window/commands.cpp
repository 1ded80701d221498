// The window's small commands: the About item, the QC and Lock boxes, the parameter choice, the
// hidden developer buttons, and painting of the build tag.
#include <cstdio>

#include "app/controls/about_dlg.h"
#include "records/globals.h"
#include "app/window/main_window.h"
#include "device/flash_detail.h"
#include "records/build_info.h"
#include "platform/storage/volume_names.h"
#include "platform/sys/debug.h"
#include "platform/sys/messagebox.h"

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

// Shows the volume name of drive H; nothing when H is absent. The volume path of its root and
// the device names of H and I are asked for as well and not used.
void CTXK461MPDlg::OnGetHidden2File() {
    char root[8];
    std::snprintf(root, sizeof root, "%c:\\", 'H');
    const auto volume = plat::storage::volumeNameForMountPoint(root);
    const auto path = plat::storage::volumePathName(root);
    plat::storage::deviceName("H:");
    plat::storage::deviceName("I:");
    if (!volume || !path) return;
    plat::messageBox(*volume, "TXK461MP");
    plat::debugOut("%s", volume->c_str());
}
