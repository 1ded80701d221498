// The Eject button: a batch file written at start-up into a folder private to the user, started
// through the shell with the letters of every drive that has not failed.
#include <sys/stat.h>
#include <unistd.h>

#include "output/text_file_writer.h"
#include "records/globals.h"
#include "app/window/main_window.h"
#include "device/discovery.h"
#include "platform/fs/fs.h"
#include "platform/shell/shell.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/messagebox.h"
#include "resources/string_table.h"

namespace {

constexpr size_t kResultPathField = 50;

// The eject folder: the user's own, kept from anyone else. A folder left by another user, one
// that is a link, or one that others could write into (and so plant files in) is not used.
bool PrivateFolder(const std::string& folder) {
    if (!plat::fs::makeDirectory(folder, 0700)) {
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return false;
    }
    return (st.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

// The result-file path cut or padded to its field; a path that fills the field ends with a blank
// all the same, so the first letter stays an argument of its own.
std::string ResultPathField(const std::string& path) {
    std::string field = path.substr(0, kResultPathField);
    field.resize(kResultPathField, ' ');
    field.back() = ' ';
    return field;
}

}  // namespace

std::string EjectBatchPath;

void CTXK461MPDlg::PrepareEjectTools() {
    EjectBatchPath.clear();
    const std::string folder = plat::fs::tempFolder() + "/TXK461MPDlg";
    RunState.EjectResultPath = folder + "/TEjectResult.txt";
    if (!PrivateFolder(folder)) {
        addInfo("ERROR : " + folder + " is not a folder of this user alone");
        return;
    }
    const std::string batch = folder + "/" + plat::shell::kEjectBatchName;
    CTextFileWriter writer;
    if (writer.Create(batch, "TITLE SIMPLY_EJECT\n@echo off\nset MSG_ARG=%1\nset ERRVAR=0\nshift\n:START\n"
                             "IF \"%1\"==\"\" goto END\n") != 0) {
        return;
    }
    writer.Append(batch, folder + "\\sync.exe %1\n");
    writer.Append(batch, folder + "\\unmount.exe %1:\n");
    writer.Append(batch, folder + "\\DevEject.exe -EjectDrive:%1:\n");
    writer.Append(batch, "if errorlevel 10 (SET ERRVAR=1)\n");
    writer.Append(batch, "shift\ngoto START\n:END\nCLS\n");
    writer.Append(batch, "ECHO Eject Result :\n");
    writer.Append(batch, "ECHO " + std::string(70, '=') + "\n");
    writer.Append(batch, "if %ERRVAR%==1 ECHO FAIL : Please click Eject Button again\n");
    writer.Append(batch, "if %ERRVAR%==0 ECHO OK\n");
    writer.Append(batch, "PAUSE\n\n");
    EjectBatchPath = batch;
    // The console tools the batch file names are carried out by the shell layer; there is
    // nothing to extract beside it.
}

void CTXK461MPDlg::OnEject() {
    StartButton.enable(false);
    EjectButton.enable(false);
    addInfo(LoadResString(185));
    plat::sleepMs(100);
    const bool running = ParameterData.Running != 0;
    if (!running) {
        SlotTable.Reset();
        if (FindDevices(&SlotTable, 1, "", HubPorts.data()) != 0) {
            plat::messageBox(LoadResString(177), "TXK461MP");
            EjectButton.enable(true);
            StartButton.enable(true);
            return;
        }
        DeviceCount = SlotTable.Count;
    }
    if (DeviceCount == 0) {
        plat::messageBox(LoadResString(177), "TXK461MP");
        EjectButton.enable(true);
        StartButton.enable(!running);
        return;
    }
    // A slot whose job still works on its drive keeps it, as does one whose last job failed.
    const uint32_t busy = running ? RunningSlots() : 0;
    std::string arguments = ResultPathField(RunState.EjectResultPath);
    for (int i = 0; i < DeviceCount && i < 16; ++i) {
        const TSlotData& rec = SlotTable.Slots[i];
        if (rec.WorkResult != 0 || (busy & (1u << i)) != 0) {
            continue;
        }
        for (int k = 0; k < rec.LetterCount && k < 8; ++k) {
            arguments += static_cast<char>(rec.DriveLetters[k]);
            arguments += ' ';
        }
    }
    ejectFinished(!EjectBatchPath.empty() && plat::shell::openFile(EjectBatchPath, arguments));
    StartButton.enable(!running);
}

void CTXK461MPDlg::ejectFinished(bool started) {
    plat::debugOut("End Eject .....");
    addInfo(LoadResString(started ? 178 : 179));
    EjectButton.enable(true);
}
