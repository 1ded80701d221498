// The ECO number dialog (template 103) of the customer variants: the operator types an ECO
// number, which is looked up in ".\RQ5-MP.ini" (production) or ".\RQ5-QC.ini" (QC), lines of
// "name, parameter file".
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CEcoNumberDlg : public plat::ui::Dialog {
public:
    static constexpr int kEcoEdit = 1040;

    CEcoNumberDlg();
    bool onInitDialog() override;
    void OnOK();
    void OnCancel();
    void onOK() override { OnOK(); }
    void onCancel() override { OnCancel(); }
    // Sets ParameterFile to ".\" + the file of the line whose name is the ECO number (letter case
    // ignored), or empty with the message "EcoNumber not found!"; returns a copy.
    std::string LookupParameterFile();

    uint8_t ProductionRun = 0;
    std::string EcoNumber;
    std::string EntryName;
    std::string ParameterFile;

private:
    plat::ui::Edit ecoEdit_;
};
