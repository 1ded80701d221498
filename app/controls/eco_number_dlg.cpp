/*
 * Asks for an ECO number and turns it into a parameter file path. OK clears the old path and runs
 * the lookup, which reads the edit box itself and scans the ini file picked by ProductionRun; the
 * results stay in the public fields after the dialog ends.
 */
#include "app/controls/eco_number_dlg.h"

#include <fstream>
#include <strings.h>

#include "platform/fs/fs.h"
#include "platform/sys/messagebox.h"

using namespace plat::ui;

namespace {

const char* const kBlanks = " \t\r\n\v\f";

std::string trimRight(const std::string& s) {
    size_t end = s.find_last_not_of(kBlanks);
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string trimLeft(const std::string& s) {
    size_t start = s.find_first_not_of(kBlanks);
    return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

CEcoNumberDlg::CEcoNumberDlg() : Dialog({"ECO Number", "System", 10, {0, 0, 187, 94}}) {
    add(ecoEdit_, kEcoEdit, {25, 42, 95, 14}, {}, ws::Border | es::AutoHScroll | ws::TabStop);
    create<Button>(IDOK, {130, 7, 50, 14}, "OK", bs::DefPushButton | ws::TabStop);
    create<Button>(IDCANCEL, {130, 24, 50, 14}, "Cancel", ws::TabStop);
    create<StaticText>(0xFFFF, {25, 33, 85, 8}, "ECO Number :");
}

bool CEcoNumberDlg::onInitDialog() {
    // A number set in EcoNumber before the dialog opens appears as the starting text.
    ecoEdit_.setText(EcoNumber);
    ecoEdit_.setFocus();
    return true;
}

void CEcoNumberDlg::OnOK() {
    ParameterFile.clear();
    LookupParameterFile();
    EcoNumber = ecoEdit_.text();
    endDialog(IDOK);
}

void CEcoNumberDlg::OnCancel() {
    ParameterFile.clear();
    endDialog(IDCANCEL);
}

// Lines are read whole, without their line break, so a name or file name is never cut or left
// with the break in it; a line without a comma names no entry.
std::string CEcoNumberDlg::LookupParameterFile() {
    std::string file = ProductionRun ? ".\\RQ5-MP.ini" : ".\\RQ5-QC.ini";
    EcoNumber = ecoEdit_.text();
    std::ifstream in(plat::fs::hostPath(file));
    std::string line;
    bool found = false;
    while (!found && std::getline(in, line)) {
        // Reading up to the line feed leaves the carriage return of a CR LF line break at the end.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The last comma splits the line, so a name may hold commas: "A,B , x.ini" gives the name
        // "A,B" and the file "x.ini".
        size_t comma = line.rfind(',');
        if (line.empty() || comma == std::string::npos) {
            continue;
        }
        EntryName = trimRight(line.substr(0, comma));
        ParameterFile = trimLeft(line.substr(comma + 1));
        found = strcasecmp(EntryName.c_str(), EcoNumber.c_str()) == 0;
    }
    // A file that cannot be opened yields no lines, so it ends here too.
    if (!found) {
        plat::messageBox("EcoNumber not found!", "TXK461MP", plat::mb::Ok);
    }
    ParameterFile = found ? ".\\" + ParameterFile : std::string();
    return ParameterFile;
}
