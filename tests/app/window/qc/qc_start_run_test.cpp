// QC Start runs on emulated drives, and the QC form of the information list.
#include "output/result_counters.h"
#include "tests/app/window/window_fixture.h"

using QcStartRunTest = WindowTest;

// Runs a whole QC Start with one, two and sixteen drives and follows it through the window's
// trace, the counter file and the log. The first eight information lines give the form as it stood
// before the jobs changed it. Afterwards each drive must have one slot result, one count as good
// or bad, and one log line. Backend, drives and reports are removed after each round, so the next
// one counts from nothing.
TEST_F(QcStartRunTest, AQcStartShowsCountsAndLogsEverySlot) {
    for (int count : {1, 2, 16}) {
        SCOPED_TRACE(count);
        copyFixture("qc.ini", "QC.ini");
        attach(count);
        // Results are counted from this trace, so lines of the last round must go.
        trace_.str("");
        {
            CTXK461MPDlg w;
            uint32_t elapsedToSearch = 0;
            run(w, [&] {
                const uint32_t start = clock_.tickMs();
                w.OnStart();
                elapsedToSearch = clock_.tickMs() - start;
            });
            // The QC form, before the jobs change the counter lines.
            std::vector<std::string> shown = traced("info: ");
            // Cuts the list to eight lines but never lengthens it, so a short list fails the
            // comparison below.
            shown.resize(std::min<size_t>(shown.size(), 8));
            const std::string header = count < 10 ? "0" + std::to_string(count) : std::to_string(count);
            EXPECT_EQ(shown, (std::vector<std::string>{
                                 "info: ======== Start( " + header + " ) ========", "info: Good: 0", "info: Bad: 0",
                                 shown.size() > 3 ? shown[3] : "", "info: Manufacturer: ", "info: Product: ",
                                 "info: Firmware Version: ", "info: Firmware Released Date: 2004-11-04"}));
            EXPECT_EQ(shown.at(3).rfind("info: Drive: D, ", 0), 0u);
            EXPECT_GE(elapsedToSearch, 3000u);  // 2000 and 1000 ms of settling in a QC run
        }
        int results = 0;
        for (const std::string& line : traced("slot ")) results += line.find(": Drive: ") != std::string::npos;
        EXPECT_EQ(results, count);
        const TResultCounters counters = ReadResultCounters(ReportFiles.QcResultFile);
        // Good or bad is left open, but no slot may be missed or counted twice.
        EXPECT_EQ(counters.Good + counters.Bad, count);
        const std::string log = readText(dir_ / "Reports" /
                                         ("QCLOGFILE-" + ReportFiles.ComputerName + "-07-03-2026.txt"));
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), count);
        plat::storage::installBackend(nullptr);
        std::filesystem::remove_all(dir_ / "drives");
        std::filesystem::remove_all(dir_ / "Reports");
    }
}
