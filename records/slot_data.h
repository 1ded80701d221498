// One slot of the device table: one device with its drive letters, pages and work results.
#pragma once

#include <cstdint>
#include <string>

#include "records/flash_detail.h"

struct TSlotData {
    uint8_t SlotIndex = 0xFF;  // 0-15; 0xFF = empty slot
    uint8_t LetterCount = 0;
    uint8_t DriveLetters[8] = {};  // 0xFF = none; the first letter is the device channel
    uint8_t LunOfLetter[8] = {};
    uint8_t DriveTypes[8] = {};    // 2 removable, 3 fixed, 5 CD-ROM
    uint8_t RdPage[528] = {};
    uint8_t InfoPage[528] = {};    // the information block; its byte k is "info byte k"
    uint8_t InfoBuffer[1056] = {};
    uint8_t InfoBufferCopy[1056] = {};
    int32_t WorkResult = 0;        // 0 = pass
    int32_t IspResult = 0;
    uint32_t ChipSizeMB = 0;
    uint16_t IcId = 0;
    std::string SerialText;
    int32_t StartClock = 0;        // milliseconds when the slot's job started
    TFlashDetail FlashDetail = {};
    uint16_t ErrCode = 0;          // string-table id of the last error, 0 = none
    uint16_t TestItem = 0;         // test step now running
    uint8_t FirmwareInfo[9] = {};  // info bytes 148-155 and 397
    uint8_t FlashLevel = 0;
    uint32_t FlashCapacity = 0;
    uint16_t UnitSize = 0;
    uint32_t ForceInfoByte299 = 0;  // left by the last preformat of this slot number

    TSlotData() { Reset(); }
    // Empties the slot; FirmwareInfo and ForceInfoByte299 survive across searches.
    void Reset();
};
