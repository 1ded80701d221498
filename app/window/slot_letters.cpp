/*
 * Builds the slot text piece by piece, adding a slot's piece whole or leaving it out.
 */
#include "app/window/slot_letters.h"

#include <algorithm>

namespace {

constexpr size_t kLettersChars = 127;

}  // namespace

void AppendLetters(std::string& letters, const TSlotData& rec, bool physicalDrives) {
    std::string piece(reinterpret_cast<const char*>(rec.DriveLetters), std::min<int>(rec.LetterCount, 8));
    if (physicalDrives) {
        for (char& entry : piece) entry = static_cast<char>(entry + '0');
    }
    piece += ", ";
    // At 125 characters, "E, " would make 128, so it is left out.
    if (letters.size() + piece.size() <= kLettersChars) {
        letters += piece;
    }
}
