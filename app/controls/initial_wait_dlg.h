// The "Initial" wait dialog (template 154), shown while the computer name is retried at start-up.
// The thread that retries sets timer 200 on it when it is done; that timer closes it, also when
// the timer was set before the dialog opened.
#pragma once

#include "platform/ui/dialog.h"

class CInitialWaitDlg : public plat::ui::Dialog {
public:
    static constexpr int kCloseTimer = 200;

    CInitialWaitDlg();
    void OnCancel() { endDialog(plat::ui::IDCANCEL); }
    void onCancel() override { OnCancel(); }
    void onClose() override { OnCancel(); }
    void onTimer(int id) override;
};

// The one instance of the process.
CInitialWaitDlg& InitialWaitDialog();
