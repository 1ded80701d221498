/*
 * Copies a serial text of at most 24 characters out of a device page, without adding a terminator.
 */
#include <algorithm>

#include "app/config/small_helpers.h"

namespace {

constexpr int SerialLengthByte = 96;
constexpr int SerialUnitsStart = 98;
constexpr int SerialMaxCharacters = 24;

}  // namespace

int ExtractSerialText(const uint8_t* page, char* text) {
    if (page[16] == 0) return 0;
    int length = page[SerialLengthByte];
    int characters = length < 2 ? 0 : std::min((length - 2) / 2, SerialMaxCharacters);
    // Even offsets come first, then odd: characters 0, 1 and 12 sit at 98, 100 and 99.
    for (int i = 0; i < characters; ++i) text[i] = static_cast<char>(page[SerialUnitsStart + 2 * (i % 12) + i / 12]);
    return 0;
}
