/*
 * Holds one table of settings and serves two readers from it: the usage text prints every row, and
 * the start-up check runs the rows that have a checker. main asks for the check before it opens a
 * script file, attaches drives or starts a window system, so a refused value ends the program with
 * nothing begun. A row added to the table reaches both without further code.
 */
#include "variant/platform_settings.h"

#include <ostream>

#include "platform/storage/storage.h"
#include "platform/sys/settings.h"

namespace {

struct SettingInfo {
    const char* key;
    const char* accepts;  // what the check and the usage say it takes
    // Printed as the default, and in a row with a checker also used as the value of an unset
    // setting. Such a row needs a real value its checker accepts; the others may hold a
    // description such as "(none)".
    const char* fallback;
    const char* meaning;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    bool (*known)(const std::string& value);  // nullptr: any text
};

// The match is exact and case-sensitive: "Headless" or an empty text fits neither "fltk" nor
// "headless".
bool oneOf(const std::string& value, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (value == w) return true;
    }
    return false;
}

// Row order is the order of the usage and of the check. main.cpp passes its own fallbacks for
// Devices, UI and Operator, so a default changed here must be changed there too.
const SettingInfo kSettings[] = {
    {"Devices", "\"sg\" or \"emulator:<folder>:<count>[:domain]\" (count 0-32)", "sg",
     "the drives: real USB drives through SG_IO, or emulated drives kept in a folder (:domain: of the domain family)",
     [](const std::string& v) { return plat::storage::parseDevicesSetting(v).has_value(); }},
    {"UI", "\"fltk\" or \"headless\"", "fltk", "the window on a display, or none (prints the progress and the message boxes)",
     [](const std::string& v) { return oneOf(v, {"fltk", "headless"}); }},
    {"Operator", "a file of operator actions", "", "a scripted run (UI=headless): the actions of the script file",
     nullptr},
    {"Trace", "\"progress\" or \"all\"", "progress",
     "what a headless run prints: its progress, or every slot-box change and list line as well",
     [](const std::string& v) { return oneOf(v, {"progress", "all"}); }},
    {"Workgroup", "a name", "WORKGROUP", "the computer's workgroup", nullptr},
    {"DevicePassword", "a text", "(built in)", "the password the lock test sets on a drive and clears again",
     nullptr},
    {"DebugLog", "\"0\" or \"1\"", "0", "1: developer trace lines on standard error",
     [](const std::string& v) { return oneOf(v, {"0", "1"}); }},
    {"DefaultSecurePassword", "4 characters", "(built in)", "the default password of a drive's secure area; never shown",
     nullptr},
    {"PasswordHint", "up to 8 characters", "(built in)", "the hint stored beside a drive's default password; never shown",
     nullptr},
    {"PasswordReference", "up to 16 characters", "the default password",
     "a parameter file's password that differs from it gets a hint record; never shown", nullptr},
    {"CustomerKey", "4 characters", "(none)", "the key of the customer's keyed security sectors; never shown", nullptr},
    {"HostKeyModulus", "hexadecimal", "(none)", "the fixed host key of fixed-mode secure sessions", nullptr},
    {"HostKeyPrivateExponent", "hexadecimal", "(none)", "the private exponent of that key; never shown", nullptr},
    {"HostKeyPublicExponent", "a decimal number", "65537", "that key's exponent, also asked for every key made",
     nullptr},
    {"AesDefaultKey", "32 hexadecimal digits", "(none)", "the file cipher's default key; never logged", nullptr},
    {"AesDefaultChain", "32 hexadecimal digits", "all zero", "the chain block of the file cipher's self-test",
     nullptr},
};

}  // namespace

void PrintUsage(std::ostream& out, const std::string& program) {
    out << "Usage: " << program << " [INI:<parameter file>]\n"
        << "  INI:<file>   uses this parameter file and hides the parameter-file list\n"
        << "  -h, --help   prints this text\n\n"
        << "Settings: section [" << plat::kSettingsSection << "] of " << plat::kSettingsFile
        << " in the working folder; each variable overrides its key.\n";
    for (const SettingInfo& s : kSettings) {
        out << "  " << s.key << " (" << plat::settingEnvName(s.key) << "): " << s.accepts;
        // An empty fallback, as Operator has, leaves out the default clause.
        if (*s.fallback) out << ", default " << s.fallback;
        out << "\n      " << s.meaning << '\n';
    }
}

// Stops at the first bad row, so with two wrong settings the second is reported only once the
// first is corrected.
std::optional<std::string> RefusedSetting() {
    for (const SettingInfo& s : kSettings) {
        if (s.known == nullptr) continue;
        const std::string value = plat::setting(s.key, s.fallback);
        if (!s.known(value)) {
            // With UI set to "foo" the text ends: is "foo": it takes "fltk" or "headless". The
            // value is quoted, so settings described as never shown must stay without a checker.
            return std::string("setting ") + s.key + " (" + plat::settingEnvName(s.key) + ") is \"" + value +
                   "\": it takes " + s.accepts;
        }
    }
    return std::nullopt;
}
