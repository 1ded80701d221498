// Number keys that the run reads for itself, when it needs them: a text there that is no number
// would be taken as 0 and the drives built with it, so the file is refused at its load instead.
#include "app/config/parameter_keys.h"
#include "app/config/parse_number.h"
#include "app/config/reader_steps.h"
#include "app/config/text_trim.h"

namespace {

struct NumberKey {
    const char* section;
    const char* key;
};

constexpr NumberKey RunNumberKeys[] = {
    {"Configuration", "AdvancePreformat"},
    {"Configuration", "BS volume label"},
    {"Configuration", "Cluster Size"},
    {"Configuration", "DefaultPreformat"},
    {"Configuration", "FingerPrint Sensor"},
    {"Configuration", "MBR"},
    {"Configuration", "Maximum capacity of LUN 0"},
    {"Configuration", "Maximum capacity of LUN 1"},
    {"Configuration", "Minimum capacity of LUN 0"},
    {"Configuration", "Minimum capacity of LUN 1"},
    {"Configuration", "OpenInterleave"},
    {"Configuration", "QC read/write times"},
    {"Configuration", "SetPublicHardDisk"},
    {"Configuration", "SetSecureHardDisk"},
    {"Configuration", "SkipICCheck"},
    {"Configuration", "TestReadWrite"},
    {"Configuration", "activate partition"},
    {"Customize Info", "DelayGetStatus"},
    {"Customize Info", "DieSwitchOption"},
    {"Customize Info", "EccBitSelect"},
    {"Customize Info", "RSADisable"},
    {"Customize Info", "Serial Number"},
    {"Extra", "Idle On LED"},
    {"Extra", "Sparkling LED"},
    {"Misc", "Check Late Bad Block"},
    {"Misc", "Later Bad Block Limit"},
    {"Misc", "Make Report"},
    {"Misc", "ReadWrite Percentage"},
    {"Misc", "Test Result Delay"},
    {"Misc", "Wafer Erase All"},
    {"Misc", "Wait before start second"},
    {"NAND Test", "MLC Test Enable"},
    {"TestItemOption", "Do Preformat Test"},
};

}  // namespace

uint8_t ReadRunSettingNumbers(const std::string& path, TParameterStrings&) {
    for (const NumberKey& k : RunNumberKeys) {
        std::string text = Trimmed(ReadKeyText(path, k.section, k.key, TextLimit));
        if (!text.empty() && !LeadingNumber(text)) return ParameterError::Unknown;
    }
    return 0;
}
