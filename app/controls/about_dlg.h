// The About box (template 100), opened from the system menu.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CAboutDlg : public plat::ui::Dialog {
public:
    CAboutDlg();
    bool onInitDialog() override;

private:
    plat::ui::StaticText icon_;
};
