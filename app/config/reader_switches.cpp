// The keys read as plain numbers or short settings: library name, switches, format type, flash
// settings, file systems and the erase flag.
#include "app/config/parameter_keys.h"
#include "app/config/reader_steps.h"

namespace {

// Keeps the low 8 bits without a range check: 256 becomes 0 and -1 becomes 255. Callers that must
// refuse such numbers test them before the call.
uint8_t lowByte(int64_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

// The steps share one record and run in list order, so a step that works on a stored text, such as
// ApplyVendorIdRule, must be listed after the step that stores it.
uint8_t RunReaderSteps(const std::string& path, TParameterStrings& s, std::initializer_list<ReaderStep> steps) {
    for (ReaderStep step : steps)
        if (uint8_t code = step(path, s)) return code;
    return 0;
}

uint8_t ReadLibraryAndSwitches(const std::string& path, TParameterStrings& s) {
    // The library name is kept exactly as written.
    s.QuartzLibrary = ReadKeyText(path, "Customize Info", "QuartzLibrary", LibraryLimit, "QUARTZ_LUT.dll");
    s.SkipICCheck = lowByte(ReadKeyNumber(path, "Configuration", "SkipICCheck", 0));
    // A switch with two states: 90 is kept and any other number becomes 0.
    s.DieSwitchOption = ReadKeyNumber(path, "Customize Info", "DieSwitchOption", 0) == 90 ? 90 : 0;
    s.EccBitSelect = lowByte(ReadKeyNumber(path, "Customize Info", "EccBitSelect", 0));
    s.DelayGetStatus = lowByte(ReadKeyNumber(path, "Customize Info", "DelayGetStatus", 0));
    return 0;
}

uint8_t ReadRSADisable(const std::string& path, TParameterStrings& s) {
    // Looks for a text first, so that a missing or empty key leaves the byte as SetDefaults set
    // it.
    if (!ReadKeyText(path, "Customize Info", "RSADisable", LibraryLimit).empty())
        s.RSADisable = lowByte(ReadKeyNumber(path, "Customize Info", "RSADisable", 0));
    return 0;
}

uint8_t ReadFormatAndFlashSettings(const std::string& path, TParameterStrings& s) {
    std::string formatType;
    // A missing key counts as format type 1, while a key that is present but empty is refused.
    RangedKey format{.section = "Customize Info", .key = "FormatType", .code = ParameterError::Unknown,
                     .high = 255, .limit = ShortLimit, .refuseEmpty = true, .whenMissing = "1"};
    if (uint8_t code = ReadRangedKey(path, format, formatType)) return code;
    // std::stoi reads base 10 and throws on a text without digits, so this relies on ReadRangedKey
    // having accepted the key and stored it in decimal. A stored "0x10" would give 0. The limit of
    // 255 means lowByte drops nothing.
    s.FormatType = lowByte(std::stoi(formatType));

    RangedKey fc1{.section = "Advance", .key = "FC1", .code = ParameterError::FC1, .high = 255,
                  .stored = StoredAs::Hex2, .limit = ShortLimit, .refuseEmpty = true};
    // Shares range, two-digit hexadecimal form and refusal of empty texts with FC1; only name and
    // code differ.
    RangedKey fc2 = fc1;
    fc2.key = "FC2";
    fc2.code = ParameterError::FC2;
    if (uint8_t code = ReadRangedKey(path, fc1, s.FC1)) return code;
    return ReadRangedKey(path, fc2, s.FC2);
}

uint8_t ReadFileSystems(const std::string& path, TParameterStrings& s) {
    struct Key {
        const char* name;
        uint8_t code;
        // A reference into the record, so that assigning k.byte in the loop writes s.FileSystem1
        // or s.FileSystem2 directly.
        uint8_t& byte;
    };
    for (const Key& k : {Key{"File System 1", ParameterError::FileSystem1, s.FileSystem1},
                         Key{"File System 2", ParameterError::FileSystem2, s.FileSystem2}}) {
        int64_t v = ReadKeyNumber(path, "Configuration", k.name, 0);
        // Tested at full width, before narrowing: 258 would otherwise pass as 2.
        if (v != 0 && v != 2) return k.code;
        k.byte = lowByte(v);
    }
    return 0;
}

uint8_t ReadEraseAll(const std::string& path, TParameterStrings& s) {
    int64_t v = ReadKeyNumber(path, "Misc", "Erase All", 0);
    // Refuses what lowByte would wrap: without this test 256 would be stored as 0 and the erase
    // flag would be lost.
    if (v < 0 || v > 255) return ParameterError::Unknown;
    s.EraseAll = lowByte(v);
    return 0;
}
