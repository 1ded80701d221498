/*
 * Empties a slot in place, field by field, because assigning a fresh TSlotData would also wipe the
 * two fields that must survive.
 */
#include "records/slot_data.h"

#include <algorithm>
#include <cstring>

void TSlotData::Reset() {
    SlotIndex = 0xFF;
    LetterCount = 0;
    // The member initialiser leaves zeros here, and 0 does not mean "none".
    std::ranges::fill(DriveLetters, 0xFF);
    std::ranges::fill(LunOfLetter, 0);
    std::ranges::fill(DriveTypes, 0);
    std::ranges::fill(RdPage, 0);
    std::ranges::fill(InfoPage, 0);
    std::ranges::fill(InfoBuffer, 0);
    std::ranges::fill(InfoBufferCopy, 0);
    WorkResult = 0;
    IspResult = 0;
    ChipSizeMB = 0;
    IcId = 0;
    SerialText.clear();
    StartClock = 0;
    std::memset(&FlashDetail, 0, sizeof FlashDetail);
    ErrCode = 0;
    TestItem = 0;
    FlashLevel = 0;
    FlashCapacity = 0;
    UnitSize = 0;
}
