// The window's start-up: captions and icons, title, eject folder, names, the parameter-file list,
// the screen rescale, AutoRun, device notifications and the command line.
#include <cstdio>

#include "app/config/cdrom_autorun.h"
#include "app/config/small_helpers.h"
#include "app/config/text_trim.h"
#include "app/controls/initial_wait_dlg.h"
#include "output/computer_name.h"
#include "output/output_file_names.h"
#include "records/globals.h"
#include "app/window/main_window.h"
#include "platform/ini/ini.h"
#include "platform/sys/debug.h"
#include "platform/sys/messagebox.h"
#include "platform/ui/backend.h"
#include "platform/ui/image.h"
#include "resources/string_table.h"
#include "records/build_info.h"

namespace ui = plat::ui;

namespace {

constexpr size_t kPathChars = 259;

// Trailing blanks, then trailing backslashes, then trailing blanks again.
std::string TrimPathEnd(std::string text) {
    // The empty test must come first, as back() on an empty string is undefined.
    auto drop = [&text](char c) {
        while (!text.empty() && text.back() == c) text.pop_back();
    };
    drop(' ');
    drop('\\');
    drop(' ');
    return text;
}

// Without a backslash the whole text is the name: "a.ini" stays "a.ini", and ".\a.ini" gives the
// same.
std::string AfterLastBackslash(const std::string& path) {
    size_t at = path.rfind('\\');
    return at == std::string::npos ? path : path.substr(at + 1);
}

// One button and its two icon ids; the same id in both fields, as for Settings, means that one
// picture serves both sizes.
struct TButtonIcons {
    int id;
    int large;
    int small;
};
constexpr TButtonIcons kButtonIcons[] = {
    {IDC_START, 130, 133}, {IDC_REPORT, 131, 135}, {IDC_EJECT, 136, 139}, {IDC_GET_INFO, 140, 141},
    {IDC_SETTINGS, 149, 149},
};

}  // namespace

// Returns false when the names cannot be obtained or the command line is refused. The order
// matters: the report path is read before MakeOutputFileNames uses it, and the list is filled
// before its first entry becomes the parameter path.
bool CTXK461MPDlg::OnInitDialog() {
    PictureStatic.show(false);
    Accelerators = ui::AcceleratorTable{{'S', IDC_EJECT}, {ui::vk::Return, IDC_START}, {ui::vk::Space, IDC_START}};
    setAccelerators(Accelerators);
    setCaptions();
    setButtonIcons();
    const std::string about = LoadResString(101);
    if (!about.empty()) {
        appendSystemMenu({0, {}});
        appendSystemMenu({IDM_ABOUTBOX, about});
    }
    SavedWindowRect = {};
    SetTitleAndVersion();
    PrepareEjectTools();
    ResetSlotBoxes();
    qcBox_.enable(false);
    qcBox_.show(QCBuild);
    UpdateData(false);
    readRootAndReportPaths();
    if (!obtainNames()) {
        return false;
    }
    MakeOutputFileNames(ParameterData.ReportPath);
    SettingsButton.show(false);
    SettingsButton.enable(false);
    FillParameterCombo();
    ParameterData.ParameterFilePath = ".\\" + (ParameterCombo.count() > 0 ? ParameterCombo.itemText(0) : "");
    rescaleToScreen();
    DialogLayout.Busy = 0;
    switchAutoRunOff();
    const bool notificationFailed = !registerDeviceNotifications();
    plat::debugOut("argc =%d argv[0]=%s", static_cast<int>(Arguments.size()),
                   Arguments.empty() ? "" : Arguments[0].c_str());
    if (Arguments.size() < 2) {
        return true;
    }
    plat::debugOut("argv[1]=%s", Arguments[1].c_str());
    return readCommandLine(notificationFailed) == 0;
}

void CTXK461MPDlg::setCaptions() {
    const std::pair<int, unsigned> captions[] = {{IDC_INFO_GROUP, 150}, {IDC_START, 151}, {IDC_SETTINGS, 152},
                                                 {IDC_EJECT, 154},      {IDC_REPORT, 155}, {IDC_GET_INFO, 156},
                                                 {IDC_LOCK, 157}};
    for (auto [id, text] : captions) {
        item(id)->setText(LoadResString(text));
    }
}

// The large icons on screens wider than 640 pixels, each above its caption.
void CTXK461MPDlg::setButtonIcons() {
    const bool large = ui::backend() != nullptr && ui::backend()->screenSize().width > 640;
    for (const TButtonIcons& b : kButtonIcons) {
        // The cast is unchecked: each id in kButtonIcons must belong to a COwnerDrawButton.
        auto* button = static_cast<COwnerDrawButton*>(item(b.id));
        button->SetIconIds(large ? b.large : b.small, 0);
        button->SetImageAlign(COwnerDrawButton::kAlignAbove, 1);
    }
}

void CTXK461MPDlg::SetTitleAndVersion() {
    char version[32];
    // The patch number is printed in hexadecimal: 0x1A gives "V1.04.1A".
    std::snprintf(version, sizeof version, "V%d.%02d.%02X", 1, 4, BuildInfo.VersionPatch);
    char title[64];
    if (QCBuild) {
        std::snprintf(title, sizeof title, "W6-CA-%s", version);
    } else {
        std::snprintf(title, sizeof title, " W5-%02X-%s", BuildInfo.CustomerCode, version);
    }
    PictureIcon = ui::loadIcon(QCBuild ? 185 : 184, 370, 55);
    if (PictureIcon) {
        PictureStatic.setIcon(PictureIcon);
    }
    setTitle(title);
}

void CTXK461MPDlg::readRootAndReportPaths() {
    ParameterData.ParameterFilePath.clear();
    const std::string& file = ParameterData.ParameterFilePath;
    ParameterData.ParameterRootPath =
        TrimPathEnd(plat::ini::readString(file, "Configuration", "Parameter Files Root Path", ".", kPathChars + 1));
    ParameterData.ReportPath =
        TrimPathEnd(plat::ini::readString(file, "Configuration", "Report Path", ".\\Reports", kPathChars + 1));
}

// ObtainComputerName gets three callbacks for the waiting dialog: show it, close it, and pump
// messages until NameWaitRunning is no longer 1. Only a result of 1 counts as success.
bool CTXK461MPDlg::obtainNames() {
    TNameWaitWindow wait;
    wait.ShowWaitDialog = [] { InitialWaitDialog().doModal(); };
    // This only starts a timer on the dialog, so the doModal above may still be running when it
    // returns.
    wait.CloseWaitDialog = [] { ui::loop().setTimer(&InitialWaitDialog(), CInitialWaitDlg::kCloseTimer, 50); };
    wait.PumpMessages = [] { ui::loop().pumpUntil([] { return RunState.NameWaitRunning != 1; }); };
    if (ObtainComputerName(ReportFiles, RunState, wait) == 1) {
        return true;
    }
    plat::messageBox(LoadResString(170), "TXK461MP");
    // The window closes before it has served anything, and with it the program (exit code 0).
    endDialog(ui::IDCANCEL);
    return false;
}

void CTXK461MPDlg::rescaleToScreen() {
    ui::Size screen = ui::backend() != nullptr ? ui::backend()->screenSize() : ui::Size{};
    DialogLayout.ScreenWidth = screen.width;
    DialogLayout.ScreenHeight = screen.height;
    // Only the width decides: a screen of the design width is left alone whatever its height. A
    // width of 0, as without a backend, is skipped because the horizontal factor would be 0.
    if (screen.width != 0 && screen.width != kDesignScreenWidth) {
        const float fx = static_cast<float>(screen.width) / kDesignScreenWidth;
        const float fy = static_cast<float>(screen.height) / kDesignScreenHeight;
        moveWindow(RescaledWindowRect(windowRect(), CaptionHeight(), fx, fy));
        invalidate();
        CurrentWidth = screen.width;
        CurrentHeight = screen.height;
        DesignWidth = kDesignScreenWidth;
        DesignHeight = kDesignScreenHeight;
        ScaleAllControls();
    }
    // Saved after the scaling, so that the stored rectangles are those of the window as it is
    // shown. Bit 0 of SavedSets marks NormalRects as filled.
    SavedWindowRect = windowRect();
    SaveControlRects(DialogLayout.NormalRects);
    DialogLayout.SavedSets |= 1;
}

// 0xFF goes in before each try, so the retry starts from the same value as the first. A second
// failure is ignored and the start-up goes on.
void CTXK461MPDlg::switchAutoRunOff() {
    OldAutoRun = 0xFF;
    if (SetCdromAutoRun(0, OldAutoRun) != 0) {
        OldAutoRun = 0xFF;
        SetCdromAutoRun(0, OldAutoRun);
    }
}

// Device changes of the storage backend arrive on its own threads; they reach the window as its
// device-change messages.
bool CTXK461MPDlg::registerDeviceNotifications() {
    // The callback holds this window's pointer, so the subscription kept in deviceChanges_ must
    // not outlive the window. A change that is not an arrival is posted as a removal.
    deviceChanges_ = plat::storage::backend().subscribe([this](const plat::storage::DeviceChange& change) {
        postDeviceChange(change.kind == plat::storage::DeviceChange::kArrival ? kDeviceArrival : kDeviceRemoval,
                         change.letters);
    });
    return true;
}

int CTXK461MPDlg::readCommandLine(bool notificationFailed) {
    const std::string argument = Trimmed(Arguments[1]);
    ParameterData.ParameterFilePath.clear();
    if (notificationFailed) {
        addInfo("ERROR : Notification");
        return 1;
    }
    // The command line fixes the file, so the list must not offer another choice.
    ParameterCombo.show(false);
    ParameterCombo.enable(false);
    lockBox_.show(false);
    // With position 0, rfind can match at the start only, and case counts: "ini:" is refused.
    if (argument.rfind("INI:", 0) != 0) {
        addInfo("ERROR : input argv");
        return 1;
    }
    const std::string path = argument.substr(4);
    // Kept before the existence test, so CheckParameterFile tries this same path at a Start
    // instead of falling back to the list.
    commandLineFile_ = path;
    if (FileExists(path) != 0) {
        addInfo("ERROR : Can't find ini file");
        return 1;
    }
    ParameterData.ParameterFilePath = path;
    addInfo("Path: " + path);
    addInfo("Filename: " + AfterLastBackslash(path));
    return 0;
}

void CTXK461MPDlg::addInfo(const std::string& line) { UpdateInfoList(InfoList, line, 0); }
