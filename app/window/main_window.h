// The main window of both programs (dialog template 102): sixteen slot boxes, the test-information
// list, the parameter-file choice, the Start, Report, Eject, Get Info and Settings buttons, the QC
// and Lock check boxes and the build tag. A Start run lives here too: its settle and phase waits
// pump the loop, so worker threads can show their slots while the window waits.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/controls/color_pair.h"
#include "app/controls/eco_number_dlg.h"
#include "app/controls/owner_draw_button.h"
#include "app/controls/slot_status_edit.h"
#include "app/window/painted_static.h"
#include "app/window/preformat_failures.h"
#include "app/window/window_layout.h"
#include "app/window/window_views.h"
#include "engine/work_item/specific_work_item.h"
#include "engine/work_item/thread_pool.h"
#include "platform/storage/storage.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CTextFileWriter;

// Control ids of template 102.
enum MainWindowControl : int {
    IDC_EJECT = 1001,
    IDC_START = 1004,
    IDC_QC = 1005,
    IDC_INFO_LIST = 1006,
    IDC_REPORT = 1007,
    IDC_PARAMETER_COMBO = 1008,
    IDC_SLOT_FIRST = 1009,  // slot i is 1009 + i, up to 1024
    IDC_GET_INFO = 1025,
    IDC_SETTINGS = 1026,
    IDC_INFO_GROUP = 1052,
    IDC_OUT_ALL_ERR = 1088,
    IDC_GET_HIDDEN_TO_FILE = 1107,
    IDC_PICTURE = 1108,
    IDC_LOCK = 1109,
    IDC_SOURCE = 1110,
    IDC_BUILD_TAG = 1111,
};

// Timers of the main window.
enum MainWindowTimer : int {
    TIMER_WAIT = 1025,
    TIMER_SETTLE = 1026,
    TIMER_ISP_POLL = 1031,
    TIMER_ISP_STEP = 1040,
    TIMER_ISP_TIMEOUT = 1042,
};

// The system-menu command of the About box.
inline constexpr int IDM_ABOUTBOX = 0x10;

// Device-change events (WM_DEVICECHANGE).
inline constexpr uint32_t kDeviceArrival = 0x8000;
inline constexpr uint32_t kDeviceRemoval = 0x8004;

// Size types of OnSize.
inline constexpr int kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2;

// The path of the eject batch file once start-up has written it; empty before.
extern std::string EjectBatchPath;

class CTXK461MPDlg : public plat::ui::Dialog, public CColorPair {
public:
    static constexpr int kSlots = 16;

    CTXK461MPDlg();
    ~CTXK461MPDlg() override;

    // The command line the window reads at start-up (argv[0] the program).
    void SetCommandLine(std::vector<std::string> arguments) { Arguments = std::move(arguments); }

    // Start-up: captions, icons, title, eject folder, slot boxes, folders, computer name, output
    // names, the parameter list, the rescale, AutoRun, device notifications and the command line.
    // False after a command-line error (the window stays open).
    bool OnInitDialog();
    bool onInitDialog() override { return OnInitDialog(); }
    void SetTitleAndVersion();
    uint8_t ListParameterFiles(int qcFlag);
    void FillParameterCombo();
    // Data exchange of the check boxes: save reads the boxes into the members, else the other way.
    void UpdateData(bool save);

    // Commands.
    void OnStart();
    void OnEject();
    void OnReport();
    void OnGetInfo();
    void OnLock();
    void OnQc();
    void OnSelchangeParameterCombo();
    void OnSettings() {}
    void OnSysCommand(int command);
    void onSysCommand(int command) override { OnSysCommand(command); }
    void OnOutAllErr();
    void OnGetHidden2File();

    // The Start run.
    void RunStart();
    int CheckParameterFile();
    int LoadAndFindDevices(uint8_t allowPhysical);
    int CheckSlotLimit() { return 0; }
    void CheckTotalSlot(uint8_t found, uint8_t expected);
    void EndRun();
    void WaitTimer(int ms);
    void Start_WaitDevStable(int ms);
    // 0 when the phase ended; 1 when the loop quit first (the phase's jobs may still run).
    int WaitPoolFinished();

    // Window helpers of the run.
    void ShowTestInformation(const std::string& letters);
    void ClearInfoList();
    int ResetSlotBoxes(int unused = 0);
    void EnableStartButtons(uint8_t enable);

    // Eject.
    void PrepareEjectTools();

    // Firmware burning, which no control, menu, key or Start reaches. JumpBootROM and
    // SwitchISPMode run one slot at a time, each on a pool of one worker; ISP burns every slot at
    // once. Each returns 0.
    int JumpBootROM();
    int ISP();
    int SwitchISPMode();
    // The number of USB storage disks the disk enumeration shows at the last of up to `looks`
    // looks, 1000 ms apart, stopping once `expected` are seen.
    uint8_t FindDeviceLoop(int looks, uint8_t expected);
    // Waits totalMs, waking every stepMs.
    void ISP_WaitTimeOut2(int totalMs, int stepMs);

    // Messages.
    void onTimer(int id) override;
    void onDeviceChange(uint32_t event, uint32_t data) override;
    bool preTranslateKey(int key) override;
    void paintBackground(plat::ui::Painter& p) override;
    void OnPaint();
    void OnSize(int type, int width, int height);
    void onSize(int type, int width, int height) override { OnSize(type, width, height); }

    // Layout.
    void ScaleAllControls();
    void ScaleControl(int id);
    plat::ui::Rect ComputeScaledRect(int id, const plat::ui::Rect& r) const;
    void SaveControlRects(plat::ui::Rect* rects);
    plat::ui::Rect ScreenRectOf(int id) const;
    int CaptionHeight() const;

    // The build tag painted into control 1111: "05 W6" in the QC program, "05 W5" else.
    static std::string BuildTag();

    // Slots whose job of the current phase has not ended yet (bit i = slot i).
    uint32_t RunningSlots() const { return views_->RunningSlots.load(); }
    // What the jobs are given to show their slots and lines.
    CWindowViews& Views() { return *views_; }

    // Members, in declaration order.
    std::array<int, kSlots> HubPorts;
    plat::ui::Icon PictureIcon;
    int DeviceCount = 0;
    uint8_t OldAutoRun = 0xFF;
    std::string InfoText;
    std::string MessageText;
    CEcoNumberDlg* EcoDialog = nullptr;
    std::array<CSlotStatusEdit*, kSlots> SlotBoxes;
    std::array<int, kSlots> SlotValues{};
    std::unique_ptr<CThreadPool> Pool;
    std::unique_ptr<CTextFileWriter> ReportWriter;
    int ParameterFileChosen = 0;
    uint8_t DefaultFileAnnounced = 0;
    uint8_t RunLocksReady = 0;
    TRunLocks RunLocks;
    std::vector<std::string> ParameterFiles;
    uint8_t Interactive = 0;
    plat::ui::Rect SavedWindowRect;
    int CurrentWidth = 0, CurrentHeight = 0;
    int DesignWidth = 0, DesignHeight = 0;
    PaintedStatic BuildTagStatic;
    plat::ui::StaticText SourceStatic;
    plat::ui::StaticText PictureStatic;
    COwnerDrawButton SpareButton;
    COwnerDrawButton SettingsButton, GetInfoButton, EjectButton;
    plat::ui::ComboBox ParameterCombo;
    std::array<CSlotStatusEdit, kSlots> SlotEdits;
    int QcFlag = 0;
    plat::ui::ListBox InfoList;
    COwnerDrawButton StartButton, ReportButton;
    int LockFlag = 0;
    plat::ui::Icon AppIcon;
    plat::ui::AcceleratorTable Accelerators;

private:
    void addTemplateControls();
    void bindHandlers();
    void setCaptions();
    void setButtonIcons();
    void readRootAndReportPaths();
    bool obtainNames();
    void rescaleToScreen();
    void switchAutoRunOff();
    bool registerDeviceNotifications();
    int readCommandLine(bool notificationFailed);
    void paintBuildTag(plat::ui::Painter& p);
    int checkInfoPages();
    int runPreformatPhase(int countAtStart);
    int replugAndSearch(int countAtStart);
    int runTestPhase();
    int runLockPhases();
    int runPhase(int workType, bool showInformation, uint32_t pauseMs,
                 const std::function<void(const TSlotData&)>& beforeJob = {});
    void queueJob(int workType, uint8_t slot, uint8_t qcFlag);
    struct BurnLines;
    int burnSlotBySlot(int workType, const BurnLines& lines);
    void queueBurnJob(int workType, uint8_t slot, const char* insertFailed, const char* insertFailedAgain);
    void startFailed(unsigned stringId);
    void reportLine(const std::string& text);
    void addInfo(const std::string& line);
    void ejectFinished(bool started);

    std::vector<std::string> Arguments;
    // The file an "INI:" argument named, found or not: the only file a Start may use.
    std::optional<std::string> commandLineFile_;
    CPreformatFailures preformatFailures_;
    plat::ui::GroupBox infoGroup_;
    plat::ui::CheckBox qcBox_, lockBox_;
    plat::ui::Button outAllErr_, getHidden_;
    std::unique_ptr<CWindowViews> views_;
    plat::storage::Subscription deviceChanges_;
    std::thread phaseThread_;
    std::atomic<bool> phaseEnded_{true};
    // The window has shown everything the jobs of the phase sent it.
    bool phaseShown_ = true;
    // The run went through all of its phases (it did not stop with one of its errors).
    bool runFinished_ = false;
};

// Adds a line to the list, or (remove non-zero) removes every line that begins with text, letter
// case ignored. On the user-interface thread.
void UpdateInfoList(plat::ui::ListBox& list, std::string text, uint8_t remove);
// Adds every piece of text that ends with a line feed as one line; a last piece without one is
// not added.
void AddInfoLines(plat::ui::ListBox& list, std::string text);
// Joins the window's pool: the thread procedure of a phase wait. Returns 1.
int ThreadFun_StopPool(CTXK461MPDlg* window);

// 0 when [Parameter Mark] "Parameter Type" of the file is the build's type ("W6_MP_21" with
// qcFlag, else "W5_MP_21"), 1 otherwise (also for a missing file or key).
int CheckParameterType(const std::string& name, int qcFlag);
