// The test switches and the security settings at the end of both readers.
#include "app/config/parameter_keys.h"
#include "app/config/reader_steps.h"

uint8_t ReadTestsAndSecurity(const std::string& path, TParameterStrings& s) {
    // Reduced to 0 or 1 before it is stored, so 5 and -1 both count as on.
    s.DoPreformatTest = ReadKeyNumber(path, "TestItemOption", "Do Preformat Test", 0) != 0 ? 1 : 0;
    // With the test off the capacity is not read, and its text stays empty from SetDefaults.
    if (s.DoPreformatTest) {
        TextKey capacity{.section = "Configuration", .key = "Preformat Target Capacity"};
        // The result is dropped, so this key cannot stop the read; the same holds for the password
        // and the customize file below.
        ReadTextKey(path, capacity, s.PreformatTargetCapacity);
    }
    const RangedKey flags[] = {
        {.section = "TestItemOption", .key = "Do HW Lock test", .code = ParameterError::DoHWLockTest, .high = 1},
        {.section = "Advance", .key = "AES Enable", .code = ParameterError::AesEnable, .high = 1},
        {.section = "Advance", .key = "Lock Partition", .code = ParameterError::LockPartition, .high = 1},
    };
    // Must keep the order of flags: the loop pairs key and field by index, and a swap would store
    // one switch as another.
    std::string* flagTexts[] = {&s.DoHWLockTest, &s.AesEnable, &s.LockPartition};
    for (int i = 0; i < 3; ++i)
        if (uint8_t code = ReadRangedKey(path, flags[i], *flagTexts[i])) return code;

    ReadTextKey(path, {.section = "Advance", .key = "Default Password", .limit = NameLimit}, s.DefaultPassword);
    RangedKey hidPid{.section = "Advance", .key = "HID PID", .code = ParameterError::HidPid, .high = 0xFFFF,
                     .stored = StoredAs::Hex4};
    if (uint8_t code = ReadRangedKey(path, hidPid, s.HidPid)) return code;
    // The low bound is 3, so a text of "2" is out of range even though it is a valid number.
    RangedKey retries{.section = "Advance", .key = "Number Retries", .code = ParameterError::NumberRetries,
                      .low = 3, .high = 255};
    if (uint8_t code = ReadRangedKey(path, retries, s.NumberRetries)) return code;
    ReadTextKey(path, {.section = "Advance", .key = "Customize File", .limit = NameLimit}, s.CustomizeFile);
    return 0;
}
