// Output-file names, built once at start-up from the computer name and the date.
#pragma once

#include <string>

struct TReportFileSet {
    std::string ReportFile;  // emptied at each Start
    std::string ResultFile;
    std::string QcResultFile;
    std::string SerialNumberFile;
    std::string GroupName;  // workgroup or domain
    std::string ComputerName;
};
