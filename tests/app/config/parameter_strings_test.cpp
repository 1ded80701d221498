/*
 * Checks the text stage of a load, before the texts become numbers in TParameterData: the label
 * table for the error codes, the texts that ReadMPParameters stores in TParameterStrings, and the
 * defaults of that record. SetDefaults is called before the read.
 */
#include <gtest/gtest.h>

#include "app/config/parameter_error_labels.h"
#include "app/config/parameter_reader.h"
#include "param_file.h"

namespace {

// The comparisons are exact, so a lost trailing blank, such as one of the two after "USB VID",
// fails the test.
TEST(ParameterErrorLabels, KeepTheirTextsAndTrailingBlanks) {
    ASSERT_EQ(ParameterErrorLabels.size(), 48u);
    EXPECT_EQ(ParameterErrorLabels[0], "");
    EXPECT_EQ(ParameterErrorLabels[2], "USB VID  ");
    EXPECT_EQ(ParameterErrorLabels[7], "Inquiry Version ");
    EXPECT_EQ(ParameterErrorLabels[14], "[Configuration] Partition Boundary MB");
    EXPECT_EQ(ParameterErrorLabels[28], "[Advance] FC1  ");
    EXPECT_EQ(ParameterErrorLabels[46], "[Configuration] CDROM Size ");
    EXPECT_EQ(ParameterErrorLabels[47], "UnKnow Error");
}

TEST(ReadMPParameters, StoresTheCheckedTexts) {
    TParameterStrings s;
    s.SetDefaults();
    // Both keys get a hexadecimal 16 but are stored differently: the slot count is rewritten as
    // "16", while the boundary keeps its text and loses only the blanks around it.
    std::string path = ParamFile("mp_valid.ini")
                           .set("Configuration", "Partition Boundary MB", " 0x10 ")
                           .set("Configuration", "Total Slots", "0x10")
                           .write();
    ASSERT_EQ(ReadMPParameters(path, s), 0);
    EXPECT_EQ(s.FC1, "0x1F");
    EXPECT_EQ(s.HidPid, "0x0101");
    EXPECT_EQ(s.TotalSlots, "16");
    EXPECT_EQ(s.PartitionBoundaryMB, "0x10");  // as read, trimmed
    EXPECT_EQ(s.PartitionBoundaryGiven, 1);
    // A boundary missing from the file reads as "-1", and the flag below tells that apart from a
    // value given there.
    EXPECT_EQ(s.SecureBoundaryMB, "-1");
    EXPECT_EQ(s.SecureBoundaryGiven, 0);
    EXPECT_EQ(s.NumberRetries, "");
    EXPECT_EQ(s.QuartzLibrary, "QUARTZ_LUT.dll");
    EXPECT_EQ(s.FormatType, 1);
    EXPECT_EQ(s.DoPreformatTest, 1);
    EXPECT_EQ(s.PreformatTargetCapacity, "123456");
}

TEST(TParameterStrings, SetDefaultsEmptiesTheTextsAndClearsTheOptionalBytes) {
    TParameterStrings s;
    s.FC1 = "0x1F";
    s.PrivacyFolder = "x";
    // Non-zero values first, so that the zeros checked below can only come from SetDefaults.
    s.RSADisable = s.DieSwitchOption = s.EccBitSelect = s.DelayGetStatus = 1;
    s.DoPreformatTest = s.FileSystem1 = s.FileSystem2 = 2;
    s.SetDefaults();
    EXPECT_EQ(s.FC1, "");
    EXPECT_EQ(s.PrivacyFolder, "");
    for (uint8_t b : {s.RSADisable, s.DieSwitchOption, s.EccBitSelect, s.DelayGetStatus, s.DoPreformatTest,
                      s.FileSystem1, s.FileSystem2})
        EXPECT_EQ(b, 0);
}

}  // namespace
