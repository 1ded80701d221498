// The waits of a Start on the user-interface thread. Each blocks on the loop, which keeps
// dispatching the window's messages (the jobs' slot boxes and list lines, the timers, device
// changes) and translates no keys, so no command starts from the keyboard while a wait runs.
#include "records/globals.h"
#include "app/window/main_window.h"
#include "platform/sys/debug.h"

namespace ui = plat::ui;

void CTXK461MPDlg::WaitTimer(int ms) {
    killTimer(TIMER_WAIT);
    RunState.WaitTimerActive = 1;
    setTimer(TIMER_WAIT, static_cast<uint32_t>(ms));
    ui::EventLoop::WaitScope scope(ui::loop());
    ui::loop().pumpUntil([] { return RunState.WaitTimerActive != 1; });
    RunState.WaitTimerActive = 0;
}

void CTXK461MPDlg::Start_WaitDevStable(int ms) {
    plat::debugOut("CTXK461MPDlg::Start_WaitDevStable->Start(FIND)");
    killTimer(TIMER_SETTLE);
    RunState.SettleTimerActive = 1;
    setTimer(TIMER_SETTLE, static_cast<uint32_t>(ms));
    ui::EventLoop::WaitScope scope(ui::loop());
    // A device change, also one seen before the wait began, starts the settle time again.
    ui::loop().pumpUntil([this] {
        if (RunState.DeviceChangeSeen == 1) {
            plat::debugOut("CTXK461MPDlg::Start_WaitDevStable( Timer Reset )");
            RunState.DeviceChangeSeen = 0;
            killTimer(TIMER_SETTLE);
            RunState.SettleTimerActive = 1;
            setTimer(TIMER_SETTLE, 4000);
        }
        return RunState.SettleTimerActive != 1;
    });
    RunState.SettleTimerActive = 0;
    plat::debugOut("CTXK461MPDlg::Start_WaitDevStable->End");
}

int ThreadFun_StopPool(CTXK461MPDlg* window) {
    window->Pool->StopAndWait();
    return 1;
}

// The phase ends for the window once it has shown every change its jobs queued: the end is
// queued after them.
int CTXK461MPDlg::WaitPoolFinished() {
    phaseEnded_ = false;
    phaseShown_ = false;
    phaseThread_ = std::thread([this] {
        ThreadFun_StopPool(this);
        phaseEnded_ = true;
        postViewToSelf([this] { phaseShown_ = true; });
    });
    ui::EventLoop::WaitScope scope(ui::loop());
    if (!ui::loop().pumpUntil([this] { return phaseShown_; })) {
        return 1;
    }
    phaseThread_.join();
    return 0;
}

void CTXK461MPDlg::onTimer(int id) {
    killTimer(id);
    switch (id) {
        case TIMER_WAIT: RunState.WaitTimerActive = 0; break;
        case TIMER_SETTLE: RunState.SettleTimerActive = 0; break;
        case TIMER_ISP_POLL: RunState.PollTimerFired = 1; break;
        case TIMER_ISP_STEP: RunState.StepTimerFired = 1; break;
        case TIMER_ISP_TIMEOUT:
            RunState.TimeoutTimerFired = 1;
            plat::debugOut("OnTimer::ISP_TIMEOUTAFTERFOUND");
            break;
        default: break;
    }
}

void CTXK461MPDlg::onDeviceChange(uint32_t event, uint32_t) {
    RunState.DeviceChangeSeen = 1;
    if (RunState.RearmOnDeviceChange == 1) {
        setTimer(TIMER_ISP_TIMEOUT, 10000);
        RunState.TimeoutTimerFired = 0;
        plat::debugOut("WindowProc::ISP_TIMEOUTAFTERFOUND_settimer\r\n");
    }
    if (event == kDeviceArrival && RunState.FirstArrivalHandled == 0) {
        setTimer(TIMER_ISP_POLL, static_cast<uint32_t>(DeviceCount * 2000));
        plat::debugOut("ISP Switch FW Preformat(%d): first device ready", DeviceCount * 2);
        RunState.FirstArrivalHandled = 1;
    }
}

// Every key goes to the accelerator table and to nothing else; only the window's own run
// translates keys, so the waits of a Start never see them here. A key gives its command only
// while the command's button takes clicks: a disabled command stays off from the keyboard too.
bool CTXK461MPDlg::preTranslateKey(int key) {
    plat::debugOut("Get KEYDOWN Message");
    const int command = accelerators().command(key);
    const ui::Control* button = command != 0 ? item(command) : nullptr;
    if (button != nullptr && button->isEnabled()) {
        onCommand(command, ui::notify::Clicked);
    }
    return command != 0;
}
