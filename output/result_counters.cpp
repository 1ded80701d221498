/*
 * Keeps the Good and Bad counts of a result file by reading INI values, changing them and writing
 * them back. The two functions that write take the counterFiles mutex first, then the lock on the
 * file, and hold both until the write is done; ReadResultCounters takes the mutex alone. The date
 * stored in the file decides whether its counts belong to today.
 */
#include "output/result_counters.h"

#include <mutex>
#include <vector>

#include "platform/ini/ini.h"

namespace {

std::mutex counterFiles;

constexpr const char* kCounters = "Card Status";
constexpr const char* kDate = "Date";

int readCounter(const std::string& file, const char* key) {
    return static_cast<int>(plat::ini::readInt(file, kCounters, key, 0));
}

void writeNumber(const std::string& file, const char* section, const char* key, int value) {
    plat::ini::writeString(file, section, key, std::to_string(value));
}

bool sameDay(const plat::LocalTime& a, const plat::LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

TResultCounters ReadResultCounters(const std::string& resultFile) {
    std::lock_guard<std::mutex> serialised(counterFiles);
    return {readCounter(resultFile, "Good"), readCounter(resultFile, "Bad")};
}

TResultCounters CountJobResult(const std::string& resultFile, bool passed) {
    std::lock_guard<std::mutex> serialised(counterFiles);
    // Two tool processes on one computer count into the same file of the day.
    plat::ini::FileLock acrossProcesses(resultFile);
    // Read only under both locks: if two jobs both read Good as 41, both would write 42 and one
    // result would be lost.
    TResultCounters counters{readCounter(resultFile, "Good"), readCounter(resultFile, "Bad")};
    if (passed) {
        writeNumber(resultFile, kCounters, "Good", ++counters.Good);
    } else {
        writeNumber(resultFile, kCounters, "Bad", ++counters.Bad);
    }
    return counters;
}

bool ResetResultCountersOnNewDay(const std::string& resultFile, bool qc, const plat::LocalTime& fileDate) {
    plat::LocalTime today = plat::clock().localTime();
    if (!sameDay(today, fileDate)) return false;
    struct DatePart {
        const char* key;
        int today;
        int missing;
    };
    // missing is what an absent key reads as: on 6 October 2024 a QC file without a date differs
    // in the year alone, which is enough to clear the counters.
    const DatePart parts[] = {{"Year", today.year, qc ? 2004 : 0},
                              {"Month", today.month, qc ? 10 : 0},
                              {"Day", today.day, qc ? 6 : 0}};
    std::lock_guard<std::mutex> serialised(counterFiles);
    plat::ini::FileLock acrossProcesses(resultFile);
    // The new date and the cleared counters go into the file together.
    std::vector<plat::ini::Entry> changes;
    for (const DatePart& part : parts) {
        if (static_cast<int>(plat::ini::readInt(resultFile, kDate, part.key, part.missing)) != part.today)
            changes.push_back({kDate, part.key, std::to_string(part.today)});
    }
    // Once the stored date is today's, later calls stop here, so a second process reaching the new
    // day does not clear results already counted.
    if (changes.empty()) return false;
    changes.push_back({kCounters, "Good", "0"});
    changes.push_back({kCounters, "Bad", "0"});
    plat::ini::writeStrings(resultFile, changes);
    return true;
}
