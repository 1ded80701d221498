/*
 * Fills the global ParameterData from the selected file. LoadParameters first checks the marks in
 * the file, then resets the record, has ReadParameterFile fill it, and derives the flags, PC
 * number and serial prefix on top. On the way it also brings the counter in the separate
 * serial-number file up to date. A failing step sets errorText and returns its own code, so later
 * steps can rely on the earlier ones.
 */
#include "app/config/load_parameters.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/config/parameter_error_labels.h"
#include "app/config/parameter_reader.h"
#include "records/globals.h"
#include "platform/fs/fs.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"
#include "resources/string_table.h"

namespace {

// Stands for a missing "PC Index", so that a stored 0 still counts as given.
constexpr uint32_t kNoPcIndex = 0xBABBABE;

// A bare file name is taken from the working folder.
std::string checkedPath(const std::string& path) {
    bool anchored = (!path.empty() && path[0] == '\\') || path.rfind(".\\", 0) == 0 ||
                    (path.size() > 1 && path[1] == ':');
    return anchored ? path : ".\\" + path;
}

// Works on what convertSecurity stored, where AES off is mode 0 with enable 0xFF. Mode 3 becomes
// 0x0F and gives flags 7, or 0x17 once the settings are converted; with AES off only the 0x10 can
// remain.
void deriveSecurityFlags(TParameterData& data) {
    data.SecurityFlags = 0;
    if (data.AesMode != 0 || data.AesEnable != 0xFF) {
        data.AesMode |= 0x0C;
        data.SecurityFlags = (data.AesMode & 3) | 4;
    }
    if (data.SettingsConverted == 1) data.SecurityFlags |= 0x10;
}

// The entry for this group and computer wins over the file's general "PC Number".
uint32_t pcNumber(const std::string& file) {
    std::string key = ReportFiles.GroupName + "(" + ReportFiles.ComputerName + ")";
    uint32_t n = plat::ini::readInt(file, "PC Index", key, kNoPcIndex);
    return n == kNoPcIndex ? plat::ini::readInt(file, "Customize Info", "PC Number", 0) : n;
}

// Compares calendar days, not elapsed hours: a stamp from 23:59 is before today two minutes later,
// a stamp in the future is not.
bool beforeToday(int64_t t) {
    plat::LocalTime then = plat::clock().calendarOf(t);
    plat::LocalTime now = plat::clock().localTime();
    if (then.year != now.year) return then.year < now.year;
    if (then.month != now.month) return then.month < now.month;
    return then.day < now.day;
}

plat::ini::Entry counterEntry(uint32_t counter) {
    char text[16];
    // Only the low 16 bits are kept, so 0x10000 is written as 0x0.
    std::snprintf(text, sizeof text, "0x%x", counter & 0xFFFF);
    return {"Customize Info", "Serial Number", text};
}

// The counter kept in the serial-number file: 0 when there is no file yet, nothing when the file
// is there but its counter cannot be read (no key, an empty value, a text that is no number).
std::optional<uint32_t> keptCounter(const std::string& serialFile) {
    if (!plat::fs::exists(serialFile)) return 0;
    return plat::ini::readNumber(serialFile, "Customize Info", "Serial Number");
}

// Carries the counter over, or restarts it from the parameter file once a day. False when the
// serial-number file exists but its counter cannot be read, or the file cannot be written: a
// counter that silently started again from 0 would hand out serial numbers twice.
bool keepSerialNumberFile(const std::string& file) {
    const std::string& serialFile = ReportFiles.SerialNumberFile;
    if (plat::fs::exists(serialFile) && !plat::fs::opensAsFile(serialFile)) return false;
    if (plat::ini::readInt(file, "Configuration", "Reset Serial Number", 0) == 1) {
        int64_t t = static_cast<int32_t>(plat::ini::readInt(serialFile, "Update", "timestamp", 0));
        // Within the same day the counter is left as it is and only has to be readable. A
        // timestamp of 0, the fallback for a missing one, goes on to the restart.
        if (t != 0 && !beforeToday(t)) return keptCounter(serialFile).has_value();
        uint32_t s = plat::ini::readInt(file, "Customize Info", "Serial Number", 0) & 0xFFFF;
        return plat::ini::writeStrings(serialFile, {counterEntry(s), {"Update", "timestamp",
                                                                      std::to_string(plat::clock().utcSeconds())}});
    }
    // Without the daily restart, a missing file begins at 0x0 and not at the parameter file's
    // number.
    std::optional<uint32_t> counter = keptCounter(serialFile);
    return counter && plat::ini::writeStrings(serialFile, {counterEntry(*counter)});
}

void takeSerialPrefix(TParameterData& data) {
    std::memset(data.SerialPrefix, 0, sizeof data.SerialPrefix);
    std::string digits =
        SerialPrefixDigits(plat::ini::readString(data.ParameterFilePath, "Customize Info", "Prefix", "", 16));
    // At most 12 bytes, by the limit in SerialPrefixDigits; no terminator is copied, the length is
    // kept beside it.
    std::memcpy(data.SerialPrefix, digits.data(), digits.size());
    data.SerialPrefixLength = static_cast<uint8_t>(digits.size());
}

}  // namespace

std::string SerialPrefixDigits(const std::string& text) {
    std::string digits;
    for (char c : text) {
        // Stopping at the first other character turns "1a-7" into "1A". The cast keeps negative
        // char values out of isxdigit, which is undefined for them.
        if (digits.size() == 12 || !std::isxdigit(static_cast<unsigned char>(c))) break;
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return digits;
}

int LoadParameters(uint8_t qcFlag, std::string& errorText) {
    errorText.clear();
    TParameterData& data = ParameterData;
    std::string file = checkedPath(data.ParameterFilePath);
    if (!plat::fs::opensAsFile(file)) {
        errorText = LoadResString(182);
        return 1;
    }
    if (plat::ini::readInt(file, "Advance", "Tick", 0) != 1) {
        errorText = LoadResString(194);
        return 2;
    }
    const char* wanted = qcFlag ? "W6_MP_21" : "W5_MP_21";
    if (plat::ini::readString(file, "Parameter Mark", "Parameter Type", "", 256) != wanted) {
        errorText = LoadResString(194);
        return 3;
    }
    data.Reset();
    data.Loaded = 1;
    uint8_t r = ReadParameterFile(1, qcFlag, &data, data.ParameterFilePath);
    if (r != 0) {
        // Codes above 47 share the last label, which keeps the index inside the 48 entries.
        errorText = std::string(LoadResString(142)) + "\r\n" + ParameterErrorLabels[r > 47 ? 47 : r];
        return 4;
    }
    data.SequencerType = 1;
    deriveSecurityFlags(data);
    data.ParametersValid = 1;
    // Replaces the number that convertCounts stored, so it has to follow the reader.
    data.PCNumber = pcNumber(file);
    if (data.PCNumber > 255) {
        char text[64];
        std::snprintf(text, sizeof text, "PC value (0x%x) is out of range (0~0xff)", data.PCNumber);
        errorText = text;
        return 5;
    }
    if (!keepSerialNumberFile(file)) {
        errorText = LoadResString(3006);
        return 6;
    }
    if (qcFlag == 0) {
        takeSerialPrefix(data);
        if (data.SerialPrefixLength > kSerialPrefixMaxLength) {
            errorText = LoadResString(3132);
            return 7;
        }
    }
    return 0;
}
