// The password dialog (template 156): one password of at most 16 characters.
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CPasswordDlg : public plat::ui::Dialog {
public:
    static constexpr int kPasswordEdit = 1068;
    static constexpr size_t kMaxChars = 16;

    CPasswordDlg();
    bool onInitDialog() override { return OnInitDialog(); }
    bool OnInitDialog();
    // Takes the edit's text into Password; a text over 16 characters is refused with a message
    // and the dialog stays open.
    void onOK() override;

    std::string Password;

private:
    plat::ui::Edit passwordEdit_;
    plat::ui::StaticText prompt_, label_;
    plat::ui::Button cancel_;
};
