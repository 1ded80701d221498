#include <algorithm>

#include "app/config/small_helpers.h"

namespace {

struct FieldRun {
    int offset;
    int width;  // bytes per field
    int count;
};

// The big-endian fields of the configuration record.
constexpr FieldRun ConfigRecordFields[] = {
    {32, 4, 8},  {64, 4, 8},  {96, 4, 2},  {117, 2, 1}, {120, 4, 2}, {398, 4, 8},
    {430, 4, 8}, {462, 4, 1}, {468, 2, 1}, {510, 2, 1},
};

constexpr int SerialLengthByte = 96;
constexpr int SerialUnitsStart = 98;
constexpr int SerialMaxCharacters = 24;

}  // namespace

void SwapConfigRecord(uint8_t* page) {
    for (const FieldRun& run : ConfigRecordFields)
        for (int i = 0; i < run.count; ++i) {
            uint8_t* field = page + run.offset + i * run.width;
            std::reverse(field, field + run.width);
        }
}

int ExtractSerialText(const uint8_t* page, char* text) {
    if (page[16] == 0) return 0;
    int length = page[SerialLengthByte];
    int characters = length < 2 ? 0 : std::min((length - 2) / 2, SerialMaxCharacters);
    for (int i = 0; i < characters; ++i) text[i] = static_cast<char>(page[SerialUnitsStart + 2 * (i % 12) + i / 12]);
    return 0;
}
