// The parameter files a build lists: "*.ini" files of the parameter folder of its own type.
#include <strings.h>

#include "records/globals.h"
#include "app/window/main_window.h"
#include "platform/fs/host_listing.h"
#include "platform/ini/ini.h"

namespace {

bool beginsNoCase(const std::string& name, const char* prefix, size_t chars) {
    return name.size() >= chars && strncasecmp(name.c_str(), prefix, chars) == 0;
}

// The size test keeps the pointer inside the name and turns away a bare ".ini", which has nothing
// before the extension.
bool endsInIni(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".ini") == 0;
}

// The two modes never share a file: a name beginning with "QC" in either letter case is listed
// only with qcFlag.
bool listedByBuild(const std::string& name, int qcFlag) {
    if (qcFlag) {
        return beginsNoCase(name, "QC", 2);
    }
    return !beginsNoCase(name, "RESULT", 6) && !beginsNoCase(name, "QC", 2) && !beginsNoCase(name, "t2eksit$.ini", 12);
}

}  // namespace

int CheckParameterType(const std::string& name, int qcFlag) {
    // A name with a leading backslash, a leading ".\" or a drive colon is used as it stands;
    // "a.ini" becomes ".\a.ini".
    bool asGiven = name.rfind("\\", 0) == 0 || name.rfind(".\\", 0) == 0 || (name.size() > 1 && name[1] == ':');
    std::string file = asGiven ? name : ".\\" + name;
    std::string type = plat::ini::readString(file, "Parameter Mark", "Parameter Type", "", 256);
    return type == (qcFlag ? "W6_MP_21" : "W5_MP_21") ? 0 : 1;
}

uint8_t CTXK461MPDlg::ListParameterFiles(int qcFlag) {
    ParameterFiles.clear();
    auto found = plat::fs::listFolder(ParameterData.ParameterRootPath);
    uint8_t count = 0;
    if (!found) {
        return 0;
    }
    for (const auto& entry : *found) {
        // The name tests come first, so only files that pass them are read for their type.
        if (!endsInIni(entry.name) || !listedByBuild(entry.name, qcFlag)) {
            continue;
        }
        if (CheckParameterType(entry.name, qcFlag) == 0) {
            ParameterFiles.push_back(entry.name);
            ++count;
        }
    }
    return count;
}

// The combo box sorts its entries, so an index in it need not match the same index in
// ParameterFiles.
void CTXK461MPDlg::FillParameterCombo() {
    ParameterFiles.clear();
    ListParameterFiles(QcFlag != 0);
    ParameterCombo.resetContent();
    for (const auto& name : ParameterFiles) {
        ParameterCombo.addString(name);
    }
    ParameterCombo.setCurrentSelection(0);
}
