/*
 * Checks the good and bad counts kept in an INI file and their reset on a new day. CountJobResult
 * adds one job to the file and returns the new counts, ReadResultCounters reads them, and
 * ResetResultCountersOnNewDay decides from the [Date] in the file, the file's own date and the
 * clock whether to zero them. Threads, and then a second process, share one file to show that no
 * update is lost. The clock is virtual, so a test decides what today is.
 */
#include "output/result_counters.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/ini/ini.h"
#include "tests/output/output_folder.h"

namespace {

constexpr int64_t kMarch7Utc = 1772875800;  // 2026-03-07 09:30:00 UTC
constexpr plat::LocalTime kMarch7{2026, 3, 7, 9, 30, 0, 6};
constexpr plat::LocalTime kMarch6{2026, 3, 6, 23, 59, 0, 5};

class ResultFile : public ::testing::Test {
protected:
    void write(const char* section, const char* key, const std::string& value) {
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(plat::ini::writeString(path, section, key, value));
    }
    void writeDate(int year, int month, int day) {
        write("Date", "Year", std::to_string(year));
        write("Date", "Month", std::to_string(month));
        write("Date", "Day", std::to_string(day));
    }
    void writeCounters(int good, int bad) {
        write("Card Status", "Good", std::to_string(good));
        write("Card Status", "Bad", std::to_string(bad));
    }
    // The dash marks a missing key, so it can be told from a stored 0.
    std::string value(const char* section, const char* key) { return plat::ini::readString(path, section, key, "-"); }

    TempFolder dir;
    std::string path = dir.file("Result-PC-07-03-2026.txt");
    plat::VirtualClock clock{kMarch7Utc};
    plat::ScopedClock installed{clock};
};

TEST_F(ResultFile, JobsCountPassesAsGoodAndFailuresAsBad) {
    // No file exists yet, and that reads as zero counts.
    TResultCounters c = ReadResultCounters(path);
    EXPECT_EQ(c.Good, 0);
    EXPECT_EQ(c.Bad, 0);
    c = CountJobResult(path, true);
    EXPECT_EQ(c.Good, 1);
    EXPECT_EQ(c.Bad, 0);
    c = CountJobResult(path, false);
    EXPECT_EQ(c.Good, 1);
    EXPECT_EQ(c.Bad, 1);
    CountJobResult(path, true);
    EXPECT_EQ(value("Card Status", "Good"), "2");
    EXPECT_EQ(value("Card Status", "Bad"), "1");
}

TEST_F(ResultFile, SixteenJobsCountingAtOnceLoseNoCount) {
    std::vector<std::thread> jobs;
    for (int slot = 0; slot < 16; ++slot) {
        jobs.emplace_back([&, slot] {
            // Slots 0, 4, 8 and 12 report failures: 4 * 10 = 40 bad, and the other 12 slots make
            // 120 good.
            for (int i = 0; i < 10; ++i) CountJobResult(path, slot % 4 != 0);
        });
    }
    for (std::thread& t : jobs) t.join();
    TResultCounters c = ReadResultCounters(path);
    EXPECT_EQ(c.Good, 120);
    EXPECT_EQ(c.Bad, 40);
}

TEST_F(ResultFile, TwoProcessesCountingAtOnceLoseNoCount) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Both processes run this loop. fork returned 0 in the child, so its 200 jobs count as bad and
    // the parent's 200 as good.
    for (int i = 0; i < 200; ++i) CountJobResult(path, child != 0);
    // _exit skips destructors; a normal return would let the child's copy of dir remove the folder
    // while the parent still uses it.
    if (child == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    TResultCounters c = ReadResultCounters(path);
    EXPECT_EQ(c.Good, 200);
    EXPECT_EQ(c.Bad, 200);
}

TEST_F(ResultFile, DailyReset) {
    struct Case {
        const char* name;
        bool qc;
        bool dated;  // the file holds a [Date]
        plat::LocalTime fileDate;
        int year, month, day;  // [Date] in the file
        bool reset;
    };
    // Today is 7 March in every row. Where the file itself is of 6 March, as in a run that went
    // past midnight, the counts stay, whether its [Date] is yesterday's or missing.
    const Case cases[] = {
        {"production, new file", false, false, kMarch7, 0, 0, 0, true},
        {"production, counters of today", false, true, kMarch7, 2026, 3, 7, false},
        {"production, counters of yesterday", false, true, kMarch7, 2026, 3, 6, true},
        {"production, counters of last year", false, true, kMarch7, 2025, 3, 7, true},
        {"qc, new file", true, false, kMarch7, 0, 0, 0, true},
        {"qc, counters of today", true, true, kMarch7, 2026, 3, 7, false},
        {"qc, counters of last month", true, true, kMarch7, 2026, 2, 7, true},
        {"production, file of yesterday after midnight", false, true, kMarch6, 2026, 3, 6, false},
        {"qc, file of yesterday after midnight", true, true, kMarch6, 2026, 3, 6, false},
        {"production, undated file of yesterday", false, false, kMarch6, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a [Date] from an earlier row would still be there for the undated ones.
        std::filesystem::remove(path);
        writeCounters(5, 2);
        if (c.dated) writeDate(c.year, c.month, c.day);

        EXPECT_EQ(ResetResultCountersOnNewDay(path, c.qc, c.fileDate), c.reset);

        TResultCounters counters = ReadResultCounters(path);
        EXPECT_EQ(counters.Good, c.reset ? 0 : 5);
        EXPECT_EQ(counters.Bad, c.reset ? 0 : 2);
        if (c.reset) {
            EXPECT_EQ(value("Date", "Year"), "2026");
            EXPECT_EQ(value("Date", "Month"), "3");
            EXPECT_EQ(value("Date", "Day"), "7");
        }
    }
}

TEST_F(ResultFile, MissingDateValuesReadAsTheDefaultsOfTheBuild) {
    // Only the values that differ from today are written; in QC runs a missing value reads as
    // 2004-10-6, in production runs as 0.
    clock.setUtc(1097020800);  // 2004-10-06 00:00:00 UTC
    constexpr plat::LocalTime kOct6{2004, 10, 6, 0, 0, 0, 3};
    writeCounters(5, 2);
    // The absent values read as 2004-10-6, which is today, so nothing is reset and no date is
    // written.
    EXPECT_FALSE(ResetResultCountersOnNewDay(path, true, kOct6));
    EXPECT_EQ(value("Date", "Year"), "-");
    EXPECT_EQ(ReadResultCounters(path).Good, 5);

    // The same file in a production run reads 0 for the year, which is not today's, so the counts
    // are cleared and the date is stored.
    EXPECT_TRUE(ResetResultCountersOnNewDay(path, false, kOct6));
    EXPECT_EQ(value("Date", "Year"), "2004");
    EXPECT_EQ(value("Date", "Day"), "6");
    EXPECT_EQ(ReadResultCounters(path).Good, 0);
}

}  // namespace
