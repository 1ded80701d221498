// Until the main window exists, each program loads the parameter file named by an "INI:" argument
// with the reader of its build and prints the label of the first refused key, or "OK".
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "app/config/parameter_error_labels.h"
#include "app/config/parameter_reader.h"
#include "app/records/globals.h"
#include "variant/build_switch.h"

namespace {

constexpr std::string_view IniPrefix = "INI:";

}  // namespace

int main(int argc, char** argv) {
    std::string_view argument = argc > 1 ? argv[1] : "";
    if (!argument.starts_with(IniPrefix)) {
        std::puts("OK");
        return 0;
    }
    ParameterData.ParameterFilePath = argument.substr(IniPrefix.size());
    ParameterData.Loaded = 1;
    uint8_t code = ReadParameterFile(1, QCBuild ? 1 : 0, &ParameterData, ParameterData.ParameterFilePath);
    if (code == 0) {
        std::puts("OK");
        return 0;
    }
    std::puts(ParameterErrorLabels[std::min<std::size_t>(code, ParameterError::Unknown)].c_str());
    return 1;
}
