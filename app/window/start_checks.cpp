// The checks of a Start before its phases, and the end of a run that stops early.
#include "app/config/load_parameters.h"
#include "output/text_file_writer.h"
#include "records/globals.h"
#include "app/window/main_window.h"
#include "device/discovery.h"
#include "platform/fs/fs.h"
#include "platform/sys/messagebox.h"
#include "resources/string_table.h"

// Returns 0 when a parameter file opens and the report file could be emptied, else 1, which makes
// RunStart end the run. A path from the command line replaces the current one at each Start and
// has no fallback; without it, a path that does not open is replaced by the name selected in the
// list.
int CTXK461MPDlg::CheckParameterFile() {
    if (commandLineFile_) {
        ParameterData.ParameterFilePath = *commandLineFile_;
    }
    if (!plat::fs::opensAsFile(ParameterData.ParameterFilePath)) {
        // Another file of the folder would build the drives with settings nobody chose.
        if (!commandLineFile_) {
            const int selected = ParameterCombo.currentSelection();
            const std::string name =
                ParameterCombo.count() > 0 && selected >= 0 ? ParameterCombo.itemText(selected) : std::string();
            ParameterData.ParameterFilePath = ".\\" + name;
        }
        if (!plat::fs::opensAsFile(ParameterData.ParameterFilePath)) {
            if (Interactive) {
                plat::messageBox(LoadResString(182), "TXK461MP");
            }
            return 1;
        }
    }
    if (ReportWriter->Overwrite(ReportFiles.ReportFile, "") != 0) {
        if (Interactive) {
            plat::messageBox("Clear Report File Error", "TXK461MP");
        }
        return 1;
    }
    return 0;
}

// A failure line of the Start: into the day's report file, and shown while interactive.
void CTXK461MPDlg::reportLine(const std::string& text) {
    const std::string line = text + " \r\n";
    ReportWriter->Append(ReportFiles.ReportFile, line);
    if (Interactive) {
        plat::messageBox(line, "TXK461MP");
    }
}

// Returns 0 only when loading, search and slot limit all pass. It leaves the Start buttons off,
// even on failure: the callers turn them on again through EndRun. replugAndSearch runs it again,
// so the parameters are also loaded anew after the replug.
int CTXK461MPDlg::LoadAndFindDevices(uint8_t allowPhysical) {
    ParameterData.PhysicalDriveMode = 0;
    EnableStartButtons(0);
    std::string errorText;
    if (LoadParameters(QcFlag != 0 ? 1 : 0, errorText) != 0) {
        MessageText = LoadResString(2002);
        ReportWriter->Append(ReportFiles.ReportFile, MessageText + " \r\n");
        if (Interactive) {
            plat::messageBox(LoadResString(2002), "TXK461MP");
        }
        return 1;
    }
    ParameterData.PhysicalDriveRequest = 0;
    const bool physical = (QcFlag == 1 && ParameterData.PhysicalDriveRequest == 1) ||
                          (QcFlag != 1 && allowPhysical == 1 && ParameterData.PhysicalDriveRequest == 1 &&
                           ParameterData.DoPreformatTest == 1);
    ParameterData.PhysicalDriveMode = physical ? 1 : 0;
    const int found = physical ? FindPhysicalDevices(&SlotTable, 1, "", 1)
                               : FindDevices(&SlotTable, 1, "", HubPorts.data());
    if (found != 0) {
        reportLine(LoadResString(2003));
        if (physical && found == kFindControllerCheck) {
            reportLine(LoadResString(3052));
        }
        return 1;
    }
    // A search that reports no error but leaves the table empty stops the run as well.
    if (SlotTable.Count == 0) {
        reportLine(LoadResString(177));
        return 1;
    }
    return CheckSlotLimit();
}

// A wrong count is only written to the report and the run goes on: 7 found with 8 expected adds a
// line, while an expected count of 0 turns the comparison off.
void CTXK461MPDlg::CheckTotalSlot(uint8_t found, uint8_t expected) {
    if (expected == 0 || found == expected) {
        return;
    }
    MessageText = LoadResString(2001);
    ReportWriter->Append(ReportFiles.ReportFile, MessageText + " \r\n");
}

// Both the normal end and the early stops of RunStart pass through here. OnStart refuses a new
// Start while Running is set, so an exit that skipped this call would block the next one.
void CTXK461MPDlg::EndRun() {
    EnableStartButtons(1);
    ParameterData.Running = 0;
    StartButton.enable(true);
    RunLocksReady = 0;
}
