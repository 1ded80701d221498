// What the window shows at the start of each phase, and the list, slot-box and button helpers.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "output/output_file_names.h"
#include "output/result_counters.h"
#include "records/globals.h"
#include "app/window/main_window.h"
#include "platform/fs/fs.h"
#include "platform/ini/ini.h"
#include "platform/sys/messagebox.h"
#include "resources/string_table.h"

namespace {

// Text past 599 characters is cut off, as snprintf keeps the last of the 600 bytes for the
// terminating null.
std::string Format(const char* fmt, auto... args) {
    char text[600];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

}  // namespace

void UpdateInfoList(plat::ui::ListBox& list, std::string text, uint8_t remove) {
    if (remove == 0) {
        list.addString(text);
        list.invalidate();
        return;
    }
    // Deleting entry 2 moves entry 3 into its place, so the search resumes from 1 to look at that
    // place again; resuming from 2 could pass over it.
    for (int at = list.findString(-1, text); at >= 0; at = list.findString(at - 1, text)) {
        list.deleteString(at);
    }
}

// A line counts only once '\n' ends it: "a\nb\n" adds "a" and "b", and text after the last '\n' is
// not added.
void AddInfoLines(plat::ui::ListBox& list, std::string text) {
    size_t begin = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
        list.addString(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

void CTXK461MPDlg::ClearInfoList() { InfoList.resetContent(); }

// Rebuilds the whole list from the files on disk. With QcFlag 0 it shows letters, serial number,
// ids and counters and returns early; otherwise the counters come first, and names, firmware
// version and date follow from the parameter file.
void CTXK461MPDlg::ShowTestInformation(const std::string& letters) {
    auto add = [this](const std::string& line) {
        InfoText = line;
        UpdateInfoList(InfoList, InfoText, 0);
    };
    const std::string& file = ParameterData.ParameterFilePath;
    auto addIdentity = [&] {
        const uint32_t vid = plat::ini::readInt(file, "Customize Info", "USB VID", 0xFFFF);
        const uint32_t pid = plat::ini::readInt(file, "Customize Info", "USB PID", 0xFFFF);
        // 0xFFFF is the default for a missing key, so it marks an id that gets no line; an id
        // really set to 0xFFFF is left out too.
        if (vid != 0xFFFF) add(Format("VID: 0x%04X", vid));
        if (pid != 0xFFFF) add(Format("PID: 0x%04X", pid));
    };
    auto addCounters = [&](const TResultCounters& counters) {
        add(Format("%s: %d", LoadResString(173), counters.Good));
        add(Format("%s: %d", LoadResString(174), counters.Bad));
    };
    ClearInfoList();
    add(Format("======== %s( %02d ) ========", LoadResString(151), DeviceCount));
    if (QcFlag == 0) {
        add(Format("%s: %s", LoadResString(171), letters.c_str()));
        const std::string serial =
            plat::ini::readString(ReportFiles.SerialNumberFile, "Customize Info", "Serial Number", "0x0000");
        add(Format("S/N: %s", serial.c_str()));
        addIdentity();
        // Runs before the read, so the counts shown are already those of the current day.
        ResetResultCountersOnNewDay(ReportFiles.ResultFile, false, OutputFileNamesDate());
        addCounters(ReadResultCounters(ReportFiles.ResultFile));
        return;
    }
    addCounters(ReadResultCounters(ReportFiles.QcResultFile));
    const unsigned driveLabel = ParameterData.PhysicalDriveMode ? 193 : 171;
    add(Format("%s: %2s", LoadResString(driveLabel), letters.c_str()));
    addIdentity();
    const std::string maker = plat::ini::readString(file, "Customize Info", "String Manufacturer Name", "");
    const std::string product = plat::ini::readString(file, "Customize Info", "String Product Name", "");
    const std::string firmware = plat::ini::readString(file, "Customize Info", "Firmware Version", "");
    add(Format("%s %s", LoadResString(103), maker.c_str()));
    add(Format("%s %s", LoadResString(104), product.c_str()));
    add(Format("%s: %s", LoadResString(115), firmware.c_str()));
    // The file keeps the year as an offset from 2000: the defaults 4, 11 and 4 show as 2004-11-04.
    add(Format("%s: %02d-%02d-%02d", LoadResString(116),
               static_cast<int>(plat::ini::readInt(file, "Customize Info", "Year", 4)) + 2000,
               static_cast<int>(plat::ini::readInt(file, "Customize Info", "Month", 11)),
               static_cast<int>(plat::ini::readInt(file, "Customize Info", "Day", 4))));
    ResetResultCountersOnNewDay(ReportFiles.QcResultFile, true, OutputFileNamesDate());
}

int CTXK461MPDlg::ResetSlotBoxes(int) {
    // At most 16 boxes are touched even if SlotLimit is larger, and boxes from SlotLimit on stay
    // as they are.
    for (int i = 0; i < ParameterData.SlotLimit && i < 16; ++i) {
        CSlotStatusEdit& box = SlotEdits[i];
        box.show(true);
        box.SetDisabledColors(plat::ui::rgb(0, 0, 255), plat::ui::rgb(128, 128, 128));
        box.SetNormalTextColor(plat::ui::rgb(0, 0, 0));
        box.SetNormalBackColor(plat::ui::rgb(255, 255, 255));
        box.setText("");
        box.invalidate();
    }
    return 0;
}

// RunStart turns these commands off for a run and EndRun turns them on again.
void CTXK461MPDlg::EnableStartButtons(uint8_t enable) {
    StartButton.enable(enable != 0);
    GetInfoButton.enable(enable != 0);
    SettingsButton.enable(enable != 0);
}

// Nothing is shown when the report cannot be opened or is empty, as it is once CheckParameterFile
// has cleared it.
void CTXK461MPDlg::OnReport() {
    std::ifstream in(plat::fs::hostPath(ReportFiles.ReportFile), std::ios::binary);
    if (!in) {
        return;
    }
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of reading the file.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty()) {
        plat::messageBox(text, "TXK461MP");
    }
}
