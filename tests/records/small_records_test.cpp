/*
 * Checks the starting values of the process-wide records, the order of the drive type names, and
 * that ResetDriveRecords() restores the header and the table. The first test reads the globals
 * without resetting them, so it needs a process in which nothing has changed them yet. The last
 * test dirties globals and relies on the reset it checks to put them back.
 */
#include <gtest/gtest.h>

#include "records/drive_records.h"
#include "records/globals.h"

namespace {

TEST(ProcessWideRecords, StartWithTheirInitialValues) {
    EXPECT_EQ(BuildInfo.CustomerCode, 0x0090);
    EXPECT_EQ(BuildInfo.VersionPatch, 0);
    EXPECT_EQ(RunState.FirstArrivalHandled.load(), 1);
    EXPECT_EQ(RunState.WaitTimerActive.load(), 0);
    EXPECT_EQ(RunState.EjectResultPath, "");
    EXPECT_EQ(ReportFiles.ComputerName, "");
    EXPECT_EQ(ReplugRequested.load(), 0);
    EXPECT_EQ(SlotTable.Count, 0);
    EXPECT_EQ(SlotTable.Slots[15].SlotIndex, 0xFF);
}

TEST(DriveTypeNames, AreTheSevenNamesInOrder) {
    const std::array<std::string, 7> expected = {"HIDDENAREA", "CDROM", "REMOVABLEDISK", "FIXEDHDD",
                                                 "MTP",        "FLOPPY", ""};
    EXPECT_EQ(DriveTypeNames, expected);
}

TEST(DriveRecords, ResetRestoresHeaderAndEveryRecord) {
    DriveRecordHeader.Word = 5;
    DriveRecordHeader.Bytes[3] = 1;
    // Record 127 is used because a reset loop that stops too early would leave it dirty.
    DriveRecordTable[127].Flag = 1;
    DriveRecordTable[127].Letters[0] = 'E';
    DriveRecordTable[127].Name = "x";
    // Marks rest at 0xFF like Letters, so zero is the dirty value here.
    DriveRecordTable[127].Marks[1] = 0;
    DriveRecordTable[127].Counts[0] = 3;
    DriveRecordTable[127].Page[527] = 9;
    ResetDriveRecords();
    EXPECT_EQ(DriveRecordHeader.Word, 0u);
    EXPECT_EQ(DriveRecordHeader.Bytes[3], 0);
    const TDriveRecord& r = DriveRecordTable[127];
    EXPECT_EQ(r.Flag, 0);
    for (uint8_t b : r.Letters) EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(r.Name, "");
    for (uint8_t b : r.Marks) EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(r.Counts[0], 0);
    EXPECT_EQ(r.Page[527], 0);
}

}  // namespace
