/*
 * Waits for its timer and then closes as if cancelled; the timer is killed first so that it does
 * not tick again on this instance, which is shared and lives until the process ends.
 */
#include "app/controls/initial_wait_dlg.h"

#include "platform/sys/debug.h"
#include "platform/ui/controls.h"

using namespace plat::ui;

CInitialWaitDlg::CInitialWaitDlg() : Dialog({"Initial", "System", 10, {0, 0, 136, 72}}) {
    create<StaticText>(1041, {26, 25, 53, 8}, "Please Wait .....");
}

void CInitialWaitDlg::onTimer(int id) {
    if (id != kCloseTimer) {
        return;
    }
    plat::debugOut("ThreadFun_Wait_GetGroupName : OnTime close win");
    killTimer(kCloseTimer);
    OnCancel();
}

CInitialWaitDlg& InitialWaitDialog() {
    static CInitialWaitDlg instance;
    return instance;
}
