// Drive tables that are built at start-up and destroyed at exit; no road of the program reads or
// fills them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TDriveRecord {
    uint8_t Flag = 0;
    uint8_t Letters[4] = {};
    std::string Name;
    std::string Description;
    uint8_t Marks[2] = {};
    uint8_t Counts[2] = {};
    uint8_t Page[528] = {};

    TDriveRecord() { Reset(); }
    void Reset();
};

struct TDriveRecordHeader {
    uint8_t Lead[3] = {};
    uint8_t Bytes[16] = {};
    uint32_t Word = 0;

    void Reset();
};

// "HIDDENAREA", "CDROM", "REMOVABLEDISK", "FIXEDHDD", "MTP", "FLOPPY" and an empty text.
extern const std::array<std::string, 7> DriveTypeNames;
extern TDriveRecordHeader DriveRecordHeader;
extern std::array<TDriveRecord, 128> DriveRecordTable;

// Resets the header and all 128 records.
void ResetDriveRecords();
