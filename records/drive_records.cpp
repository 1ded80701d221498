/*
 * Defines the drive tables and returns them to their starting state, each record through the same
 * Reset() its constructor calls.
 */
#include "records/drive_records.h"

#include <algorithm>

const std::array<std::string, 7> DriveTypeNames = {"HIDDENAREA", "CDROM",  "REMOVABLEDISK", "FIXEDHDD",
                                                   "MTP",        "FLOPPY", ""};
TDriveRecordHeader DriveRecordHeader;
std::array<TDriveRecord, 128> DriveRecordTable;

void TDriveRecord::Reset() {
    Flag = 0;
    // Letters and Marks start as 0xFF, not as the zeros in the header's initialisers, so a reset
    // record is not all zero.
    std::ranges::fill(Letters, 0xFF);
    Name.clear();
    Description.clear();
    std::ranges::fill(Marks, 0xFF);
    std::ranges::fill(Counts, 0);
    std::ranges::fill(Page, 0);
}

void TDriveRecordHeader::Reset() {
    std::ranges::fill(Lead, 0);
    std::ranges::fill(Bytes, 0);
    Word = 0;
}

void ResetDriveRecords() {
    DriveRecordHeader.Reset();
    for (auto& record : DriveRecordTable) record.Reset();
}
