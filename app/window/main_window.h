// The main window of both programs: the sixteen slot boxes, the info list, the parameter-file
// choice and the Start, Eject, Get Info and QC commands.
#pragma once

#include "platform/ui/dialog.h"

class CTXK461MPDlg : public plat::ui::Dialog {
public:
    CTXK461MPDlg();
    ~CTXK461MPDlg() override;
};
