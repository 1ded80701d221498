/*
 * Scans the parameter file line by line for one key in one section and turns its text into a
 * number, with a missing file or key ending as 0.
 */
#include "lut/parameter_file.h"

#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool sameName(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The value of [section] key, or "" when missing.
std::string valueOf(const char* path, const char* section, const char* key) {
    std::string hostPath(path);
    for (char& c : hostPath)
        if (c == '\\') c = '/';
    std::ifstream in(hostPath);
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        const std::string text = trimmed(line);
        if (!text.empty() && text.front() == '[') {
            const std::size_t end = text.find(']');
            // A header without a closing bracket matches no section, so the keys below it are
            // skipped until the next header.
            inSection = end != std::string::npos && sameName(trimmed(text.substr(1, end - 1)), section);
            continue;
        }
        const std::size_t equals = text.find('=');
        if (inSection && equals != std::string::npos && sameName(trimmed(text.substr(0, equals)), key))
            return trimmed(text.substr(equals + 1));
    }
    return "";
}

}  // namespace

uint32_t ConfiguredPreformatCapacityMB(const char* parameterFilePath) {
    if (parameterFilePath == nullptr) return 0;
    const std::string value = valueOf(parameterFilePath, "Configuration", "Preformat Target Capacity");
    // The base is chosen here because strtoul's own detection would read a leading zero as octal:
    // "010" gives 10 and "0x1000" gives 4096. Text that does not start with a number gives 0.
    const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    return static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, hex ? 16 : 10));
}
