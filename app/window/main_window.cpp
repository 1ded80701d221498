/*
 * Builds the main window, ties its controls to their handlers and takes it down again. The
 * constructor lays out the controls before it makes the views that jobs use to show their slots
 * and lines, and binds the handlers last. The destructor undoes this in a fixed order, because a
 * phase thread may still be using the pool and the views. UpdateData carries the two check boxes
 * to and from their flags.
 */
#include "app/window/main_window.h"

#include <cstdio>

#include "output/text_file_writer.h"
#include "platform/ui/image.h"
#include "resources/string_table.h"
#include "records/build_info.h"

namespace ui = plat::ui;

namespace {

constexpr int kAppIconId = 128;
constexpr int kTitlePictureId = 165;

ui::DialogTemplate MainTemplate() {
    ui::DialogTemplate t;
    t.caption = "TXK461MP";
    t.fontFace = "Times New Roman";
    t.fontPoints = 8;
    t.at = {0, 0, 623, 320};
    return t;
}

// Four rows of four slot boxes; the middle boxes of the last row sit one unit to the left.
constexpr ui::RectDu kSlotRects[16] = {
    {21, 45, 99, 55},  {122, 45, 99, 55},  {223, 45, 99, 55},  {324, 45, 99, 55},
    {21, 111, 99, 55}, {122, 111, 99, 55}, {223, 111, 99, 55}, {324, 111, 99, 55},
    {21, 177, 99, 55}, {122, 177, 99, 55}, {223, 177, 99, 55}, {324, 177, 99, 55},
    {21, 243, 99, 55}, {121, 243, 99, 55}, {221, 243, 99, 55}, {324, 243, 99, 55},
};

constexpr uint32_t kSlotStyle = ui::es::Multiline | ui::es::AutoHScroll | ui::ws::Border | ui::ws::Disabled;

}  // namespace

CTXK461MPDlg::CTXK461MPDlg() : ui::Dialog(MainTemplate()) {
    AppIcon = ui::loadIcon(kAppIconId);
    // SlotBoxes only points at the SlotEdits members and owns nothing.
    for (int i = 0; i < kSlots; ++i) {
        SlotBoxes[i] = &SlotEdits[i];
    }
    HubPorts.fill(999);
    QcFlag = QCBuild ? 1 : 0;
    Pool = std::make_unique<CThreadPool>();
    ReportWriter = std::make_unique<CTextFileWriter>();
    addTemplateControls();
    views_ = std::make_unique<CWindowViews>(*this, SlotEdits, InfoList);
    bindHandlers();
}

// A phase that a quit left running still has jobs that use the pool, the run locks and the
// views: the window goes only once they have ended. Their changes to the window are dropped.
CTXK461MPDlg::~CTXK461MPDlg() {
    deviceChanges_.reset();
    views_->detach();
    // The thread is still joinable when WaitPoolFinished returned 1 without joining it. It works
    // on Pool, so the join must come before Pool.reset(), and destroying a joinable std::thread
    // would end the program.
    if (phaseThread_.joinable()) {
        phaseThread_.join();
    }
    Pool.reset();
    ReportWriter.reset();
}

void CTXK461MPDlg::addTemplateControls() {
    using namespace ui;
    // Ids count from 0 and trace names from 1: box 0 is control 1009, "slot 1", and box 15 is
    // control 1024, "slot 16". The next id, 1025, belongs to Get Info, so the range has no room
    // for more boxes.
    for (int i = 0; i < kSlots; ++i) {
        add(SlotEdits[i], IDC_SLOT_FIRST + i, kSlotRects[i], "", kSlotStyle);
        char name[16];
        std::snprintf(name, sizeof name, "slot %d", i + 1);
        SlotEdits[i].setTraceName(name);
    }
    add(StartButton, IDC_START, {430, 261, 60, 37}, "Start", ws::TabStop);
    add(qcBox_, IDC_QC, {501, 209, 38, 11}, "QC", bs::AutoCheckBox | bs::LeftText);
    add(infoGroup_, IDC_INFO_GROUP, {431, 7, 179, 198}, "", bs::GroupBox);
    add(InfoList, IDC_INFO_LIST, {436, 17, 166, 183}, "", ws::Border | ws::VScroll | ws::HScroll | lbs::NoIntegralHeight);
    InfoList.setTraceName("info");
    add(ReportButton, IDC_REPORT, {493, 261, 60, 37}, "Report");
    add(ParameterCombo, IDC_PARAMETER_COMBO, {431, 223, 108, 93}, "",
        cbs::DropDownList | cbs::Sort | cbs::AutoHScroll | ws::VScroll);
    add(EjectButton, IDC_EJECT, {546, 214, 60, 37}, "Eject");
    add(GetInfoButton, IDC_GET_INFO, {556, 261, 60, 37}, "Get Info");
    add(SettingsButton, IDC_SETTINGS, {556, 215, 60, 37}, "Settings");
    // These two buttons are created hidden, yet bindHandlers gives them handlers like the visible
    // ones.
    add(outAllErr_, IDC_OUT_ALL_ERR, {509, 295, 50, 14}, "OutAllErr", ws::Hidden);
    add(getHidden_, IDC_GET_HIDDEN_TO_FILE, {566, 295, 50, 14}, "GetHidden2File", ws::Hidden);
    add(PictureStatic, IDC_PICTURE, {23, 7, 20, 20}, "", ss::Icon | ss::RealSizeImage);
    PictureStatic.setIcon(loadIcon(kTitlePictureId));
    add(lockBox_, IDC_LOCK, {439, 239, 32, 10}, "Lock", bs::AutoCheckBox | ws::TabStop);
    add(SourceStatic, IDC_SOURCE, {314, 17, 107, 26});
    add(BuildTagStatic, IDC_BUILD_TAG, {15, 13, 175, 27});
    BuildTagStatic.setPainter([this](ui::Painter& p) { paintBuildTag(p); });
}

// Handlers are found by control id, so an id here must be the one addTemplateControls gave the
// control.
void CTXK461MPDlg::bindHandlers() {
    onClicked(IDC_QC, [this] { OnQc(); });
    onClicked(IDC_SETTINGS, [this] { OnSettings(); });
    onClicked(IDC_REPORT, [this] { OnReport(); });
    onClicked(IDC_EJECT, [this] { OnEject(); });
    onClicked(IDC_GET_INFO, [this] { OnGetInfo(); });
    onClicked(IDC_START, [this] { OnStart(); });
    onClicked(IDC_OUT_ALL_ERR, [this] { OnOutAllErr(); });
    onClicked(IDC_GET_HIDDEN_TO_FILE, [this] { OnGetHidden2File(); });
    onClicked(IDC_LOCK, [this] { OnLock(); });
    onNotify(IDC_PARAMETER_COMBO, ui::notify::SelChange, [this] { OnSelchangeParameterCombo(); });
}

// The flags follow the boxes only when this is called with save set, so code that reads QcFlag or
// LockFlag after a click needs that call first. In the other direction a flag that is not zero
// shows as checked.
void CTXK461MPDlg::UpdateData(bool save) {
    if (save) {
        QcFlag = qcBox_.check();
        LockFlag = lockBox_.check();
        return;
    }
    qcBox_.setCheck(QcFlag ? 1 : 0);
    lockBox_.setCheck(LockFlag ? 1 : 0);
}
