#include "output/result_counters.h"

#include <mutex>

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
    const DatePart parts[] = {{"Year", today.year, qc ? 2004 : 0},
                              {"Month", today.month, qc ? 10 : 0},
                              {"Day", today.day, qc ? 6 : 0}};
    std::lock_guard<std::mutex> serialised(counterFiles);
    plat::ini::FileLock acrossProcesses(resultFile);
    bool differed = false;
    for (const DatePart& part : parts) {
        if (static_cast<int>(plat::ini::readInt(resultFile, kDate, part.key, part.missing)) != part.today) {
            writeNumber(resultFile, kDate, part.key, part.today);
            differed = true;
        }
    }
    if (differed) {
        writeNumber(resultFile, kCounters, "Good", 0);
        writeNumber(resultFile, kCounters, "Bad", 0);
    }
    return differed;
}
