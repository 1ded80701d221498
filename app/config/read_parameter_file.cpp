#include "app/config/parameter_keys.h"
#include "app/config/parameter_reader.h"
#include "device/timing_library.h"
#include "platform/fs/fs.h"

uint8_t ReadParameterFile(uint8_t type, uint8_t qcFlag, TParameterData* data, const std::string& path) {
    TParameterStrings strings;
    if (!data || path.empty() || type > 2) return 1;
    data->Reset();
    strings.SetDefaults();
    // Nothing to read either: a missing file, or a folder in its place.
    if (!plat::fs::opensAsFile(path)) return 1;

    uint8_t code = qcFlag ? ReadQCParameters(path, strings) : ReadMPParameters(path, strings);
    if (code) return code;
    int converted = qcFlag ? ConvertQCParameters(path, type, strings, data)
                           : ConvertMPParameters(path, type, strings, data);
    if (converted) return static_cast<uint8_t>(converted);
    // The binder tells the operator itself when the library is missing.
    if (LoadTimingLibrary() != 0) return 2;

    if (ReadKeyNumber(path, "Misc", "Wafer Erase All", 0) == 1) {
        data->Loaded = 0;
        data->WaferEraseAll = 1;
    }
    return 0;
}
