/*
 * Builds file names from a folder, the computer's names and a local date. MakeOutputFileNames
 * takes the date once and keeps it in namesDate, so the names in ReportFiles and
 * OutputFileNamesDate agree; ReportFiles.ComputerName and GroupName must be filled before it is
 * called. MakeLogFileName works on its arguments alone, with a date of its own.
 */
#include "output/output_file_names.h"

#include <cstdarg>
#include <cstdio>

#include "records/globals.h"
#include "platform/fs/fs.h"

namespace {

plat::LocalTime namesDate{};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return text;
}

// A pattern must take two strings and then day, month and year: PC7 on 5 March 2024 in .\Out gives
// .\Out\Report-PC7-05-03-2024.txt.
std::string datedName(const char* pattern, const std::string& folder, const std::string& computer,
                      const plat::LocalTime& date) {
    return format(pattern, folder.c_str(), computer.c_str(), date.day, date.month, date.year);
}

}  // namespace

void BuildOutputFileNames(TReportFileSet& names, const std::string& folder, const plat::LocalTime& date,
                          uint16_t customerCode) {
    const std::string& computer = names.ComputerName;
    names.ReportFile = datedName("%s\\Report-%s-%02d-%02d-%04d.txt", folder, computer, date);
    names.ResultFile = datedName("%s\\Result-%s-%02d-%02d-%04d.txt", folder, computer, date);
    names.QcResultFile = datedName("%s\\QcResult-%s-%02d-%02d-%04d.txt", folder, computer, date);
    if (customerCode == 0x5B || customerCode == 0x61) {
        names.SerialNumberFile =
            format("%s\\(%s)%s.TXT", folder.c_str(), names.GroupName.c_str(), computer.c_str());
    } else {
        // This name ignores folder and starts at the working folder: PC7 gives .\PC7.TXT.
        names.SerialNumberFile = format(".\\%s.TXT", computer.c_str());
    }
}

void MakeOutputFileNames(std::string folder) {
    plat::fs::makeDirectory(folder);
    ParameterData.ReportPath = folder;
    namesDate = plat::clock().localTime();
    BuildOutputFileNames(ReportFiles, folder, namesDate, BuildInfo.CustomerCode);
}

plat::LocalTime OutputFileNamesDate() { return namesDate; }

std::string MakeLogFileName(bool qc, const std::string& reportPath, const std::string& computerName,
                            const plat::LocalTime& now) {
    std::string name = qc ? "QCLOGFILE" : "LOGFILE";
    if (!reportPath.empty()) name = reportPath + "\\" + name;
    return name + format("-%s-%02d-%02d-%04d", computerName.c_str(), now.day, now.month, now.year) + ".txt";
}
