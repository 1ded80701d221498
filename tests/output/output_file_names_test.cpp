/*
 * Checks how output file names are put together from the report folder, the computer and group
 * names, a date and a code. BuildOutputFileNames and MakeLogFileName get what they need as
 * arguments, while MakeOutputFileNames works on the global ReportFiles and ParameterData, takes
 * the date from the clock and creates the folder.
 */
#include "output/output_file_names.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "records/globals.h"
#include "tests/output/output_folder.h"

namespace {

constexpr plat::LocalTime kMarch7{2026, 3, 7, 9, 30, 0, 6};
constexpr int64_t kMarch7Utc = 1772875800;  // 2026-03-07 09:30:00 UTC

TEST(OutputFileNames, ReportResultAndSerialFilesCarryTheComputerAndTheDate) {
    TReportFileSet names;
    names.ComputerName = "LINE-PC7";
    names.GroupName = "PLANT";
    BuildOutputFileNames(names, ".\\Reports", kMarch7, 0x0090);
    // Day and month are padded to two digits and the day comes first: 7 March 2026 becomes
    // 07-03-2026.
    EXPECT_EQ(names.ReportFile, ".\\Reports\\Report-LINE-PC7-07-03-2026.txt");
    EXPECT_EQ(names.ResultFile, ".\\Reports\\Result-LINE-PC7-07-03-2026.txt");
    EXPECT_EQ(names.QcResultFile, ".\\Reports\\QcResult-LINE-PC7-07-03-2026.txt");
    // The serial file carries no date and, for this code, sits in the working folder rather than
    // in the report folder.
    EXPECT_EQ(names.SerialNumberFile, ".\\LINE-PC7.TXT");
}

TEST(OutputFileNames, CustomerVariantsKeepTheSerialFileInTheReportFolderUnderTheGroup) {
    for (uint16_t code : {0x5B, 0x61}) {
        TReportFileSet names;
        names.ComputerName = "LINE-PC7";
        names.GroupName = "PLANT";
        BuildOutputFileNames(names, ".\\Reports", kMarch7, code);
        EXPECT_EQ(names.SerialNumberFile, ".\\Reports\\(PLANT)LINE-PC7.TXT");
    }
}

TEST(OutputFileNames, LogFileNames) {
    struct Case {
        bool qc;
        const char* reportPath;
        const char* name;
    };
    const Case cases[] = {
        {false, ".\\Reports", ".\\Reports\\LOGFILE-LINE-PC7-07-03-2026.txt"},
        {true, ".\\Reports", ".\\Reports\\QCLOGFILE-LINE-PC7-07-03-2026.txt"},
        {false, "", "LOGFILE-LINE-PC7-07-03-2026.txt"},
        {true, "", "QCLOGFILE-LINE-PC7-07-03-2026.txt"},
    };
    // An empty report path must give the bare name, without a backslash in front.
    for (const Case& c : cases) {
        EXPECT_EQ(MakeLogFileName(c.qc, c.reportPath, "LINE-PC7", kMarch7), c.name);
    }
    EXPECT_EQ(MakeLogFileName(false, "R", "PC", {2027, 12, 31, 23, 59, 59, 5}), "R\\LOGFILE-PC-31-12-2027.txt");
}

TEST(OutputFileNames, StartUpCreatesTheFolderAndNamesTheFilesWithTodaysDate) {
    TempFolder dir;
    std::string previous = std::filesystem::current_path().string();
    // The report path is relative, so the working folder is moved into the temporary one. It is
    // moved back at the end, before dir goes out of scope and removes the folder.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    plat::VirtualClock clock(kMarch7Utc);
    plat::ScopedClock installed(clock);
    // The computer name has to be in ReportFiles before the call, which builds the names from it.
    ReportFiles.ComputerName = "LINE-PC7";

    MakeOutputFileNames(".\\Reports");

    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Reports")));
    EXPECT_EQ(ParameterData.ReportPath, ".\\Reports");
    EXPECT_EQ(ReportFiles.ReportFile, ".\\Reports\\Report-LINE-PC7-07-03-2026.txt");
    EXPECT_EQ(ReportFiles.SerialNumberFile, ".\\LINE-PC7.TXT");
    plat::LocalTime date = OutputFileNamesDate();
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(date.month, 3);
    EXPECT_EQ(date.day, 7);
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

}  // namespace
