// The parameter-file reader with its converters, for both programs and both result types, and
// LoadParameters (its checks, the serial-number file, the prefix) of a file holding the input.
// A load that refuses the file must say why; one that accepts it leaves a prefix of at most
// twelve hexadecimal digits.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/config/load_parameters.h"
#include "app/config/parameter_reader.h"
#include "records/globals.h"
#include "platform/sys/clock.h"
#include "platform/sys/messagebox.h"

namespace {

std::filesystem::path workFolder() {
    const char* folder = std::getenv("TMPDIR");
    return std::filesystem::path(folder ? folder : "/tmp") / ("txk-fuzz-parameters-" + std::to_string(::getpid()));
}

// The fuzzer works in a folder of its own, removed at exit: the parameter file is "p.ini", the
// serial-number file ".\PC1.TXT".
void enterWorkFolder() {
    std::filesystem::create_directories(workFolder());
    std::filesystem::current_path(workFolder());
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(workFolder(), ignored);
    });
    ReportFiles.GroupName = "LINE";
    ReportFiles.ComputerName = "PC1";
    ReportFiles.SerialNumberFile = ".\\PC1.TXT";
}

void load(uint8_t qcFlag) {
    ParameterData.ParameterFilePath = "p.ini";
    std::remove(".\\PC1.TXT");
    std::string errorText;
    const int result = LoadParameters(qcFlag, errorText);
    if (result != 0 && errorText.empty()) __builtin_trap();
    if (result == 0 && qcFlag == 0) {
        const TParameterData& d = ParameterData;
        if (d.SerialPrefixLength > 12) __builtin_trap();
        for (int i = 0; i < d.SerialPrefixLength; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(d.SerialPrefix[i]))) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::VirtualClock clock;
    static plat::ScopedClock useClock(clock);
    static plat::ScopedMessageBoxHandler boxes(
        [](const std::string&, const std::string&, unsigned) { return plat::IDOK; });
    static const bool entered = (enterWorkFolder(), true);
    (void)entered;
    FILE* file = std::fopen("p.ini", "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) __builtin_trap();
    for (uint8_t type : {1, 2}) {
        for (uint8_t qcFlag : {0, 1}) {
            TParameterData parameters;
            ReadParameterFile(type, qcFlag, &parameters, "p.ini");
        }
    }
    load(0);
    load(1);
    return 0;
}
