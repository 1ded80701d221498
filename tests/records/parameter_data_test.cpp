/*
 * Checks what a reset does to the parameter record and what partial resets do to the smaller
 * options and layout records. filled() supplies a record whose members differ from their reset
 * values, so a member that Reset() misses shows up as a leftover, and one it should have kept
 * shows up as wiped. A second group of checks looks at freshly constructed records, which covers
 * starting values that a reset never writes. The tests work on local records, but Reset() also
 * writes the global AltResultColours, and one check reads the global ParameterData.
 */
#include "records/parameter_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "records/globals.h"

namespace {

// A record with every member set to something other than its reset value.
TParameterData filled() {
    // The assignments from Loaded down to EraseAll cover the members that Reset() has to leave
    // alone; those after them cover the members it has to set. A new member of the record needs a
    // line here and an expectation in one of the two reset tests, or a reset that treats it
    // wrongly goes unnoticed.
    TParameterData d;
    d.Loaded = 1;
    d.WaferEraseAll = 1;
    d.ParameterFilePath = "a.ini";
    d.Running = 1;
    d.SlotLimit = 8;
    d.SkipICCheck = 3;
    d.ParameterRootPath = ".";
    d.ReportPath = ".\\Reports";
    d.FormatType = 2;
    d.EraseAll = 5;
    d.RSADisable = 0xA5;
    d.ParametersValid = 1;
    d.SecurityFlags = 0x1F;
    d.DelayGetStatus = d.EccBitSelect = d.DieSwitchOption = 9;
    d.SequencerType = 1;
    d.FC1 = d.FC2 = 0x1F;
    d.TestOptions.Mode = 7;
    d.TestOptions.HiddenSectors = 64;
    d.TestOptions.PartitionBoundarySectors = 2048;
    d.TestOptions.CdromSectors = 4096;
    // Zero is the dirty value here, because the reset value is 1.
    d.SettingsConverted = 0;
    d.AesEnable = 1;
    d.AesMode = 3;
    d.LockPartition = 1;
    // Fills the whole array without a terminating zero, so the byte-by-byte check later proves
    // that the tail is cleared and not just the first character.
    std::memset(d.DefaultPassword, 'p', sizeof d.DefaultPassword);
    d.NumberRetries = 20;
    d.PhysicalDriveRequest = d.PhysicalDriveMode = 1;
    d.DomainLayout.Mode = 8;
    d.DomainLayout.DomainIds[0] = 5;
    d.DoPreformatTest = d.DoHWLockTest = 1;
    d.CustomerInfo[TCustomerInfoStrings::UsbVid] = "0x1234";
    d.CustomerInfo[TCustomerInfoStrings::Day] = "7";
    d.PCNumber = 12;
    d.FlashSize = d.FlashPieces = d.TotalSlots = 4;
    d.PreformatTargetCapacity = 999;
    d.FileSystem1 = d.FileSystem2 = 2;
    d.HddImage = d.HiddenSource = d.CdromImage = d.FddImage = "img";
    d.SourceImage = d.SourceImage2 = d.VolumeLabel = d.PrivacyVolumeLabel = "x";
    d.SourceFolder = d.PrivacyFolder = d.CustomizeFile = "dir";
    d.IspEnable = 1;
    d.BurnerFile = d.FirmwareName = d.VerifiedFirmwareName = "fw.bin";
    d.SerialPrefixLength = 3;
    // Three characters, to agree with SerialPrefixLength; strcpy adds the terminating zero, so the
    // array needs room for at least four.
    std::strcpy(d.SerialPrefix, "ABC");
    d.QuartzLibrary = "lut.so";
    return d;
}

// Compares with the exact values from filled(), so a Reset() that put defaults back would fail:
// SlotLimit must stay 8, although a new record starts with 16.
TEST(ParameterDataReset, KeepsWhatBelongsToTheWindowAndTheRun) {
    TParameterData d = filled();
    d.Reset();
    EXPECT_EQ(d.Loaded, 1);
    EXPECT_EQ(d.WaferEraseAll, 1);
    EXPECT_EQ(d.ParameterFilePath, "a.ini");
    EXPECT_EQ(d.Running, 1);
    EXPECT_EQ(d.SlotLimit, 8);
    EXPECT_EQ(d.SkipICCheck, 3);
    EXPECT_EQ(d.ParameterRootPath, ".");
    EXPECT_EQ(d.ReportPath, ".\\Reports");
    EXPECT_EQ(d.FormatType, 2);
    EXPECT_EQ(d.EraseAll, 5);
}

TEST(ParameterDataReset, SetsTheResetValues) {
    TParameterData d = filled();
    // This global lies outside the record, so filled() does not touch it. Making it nonzero first
    // proves that Reset() writes it, which also means that resetting even a local record changes
    // process-wide state.
    AltResultColours = 1;
    d.Reset();
    EXPECT_EQ(d.NumberRetries, 6);
    EXPECT_EQ(d.AesEnable, 0xFF);
    EXPECT_EQ(d.SettingsConverted, 1);
    EXPECT_EQ(AltResultColours.load(), 0u);
    for (uint8_t v : {d.RSADisable, d.ParametersValid, d.SecurityFlags, d.DelayGetStatus, d.EccBitSelect,
                      d.DieSwitchOption, d.SequencerType, d.FC1, d.FC2, d.AesMode, d.LockPartition,
                      d.PhysicalDriveRequest, d.DoPreformatTest, d.DoHWLockTest, d.PhysicalDriveMode,
                      d.FileSystem1, d.FileSystem2, d.IspEnable, d.SerialPrefixLength})
        EXPECT_EQ(v, 0);
    // The entries of a braced list in a range-for must share one type, hence the conversions to
    // uint32_t. A failure in these loops prints the value but not which member held it.
    for (uint32_t v : {d.PCNumber, uint32_t{d.FlashSize}, uint32_t{d.FlashPieces}, uint32_t{d.TotalSlots},
                       d.PreformatTargetCapacity})
        EXPECT_EQ(v, 0u);
    for (const std::string& t : {d.HddImage, d.HiddenSource, d.CdromImage, d.FddImage, d.SourceImage,
                                 d.SourceImage2, d.VolumeLabel, d.PrivacyVolumeLabel, d.SourceFolder,
                                 d.PrivacyFolder, d.CustomizeFile, d.BurnerFile, d.FirmwareName,
                                 d.VerifiedFirmwareName, d.QuartzLibrary})
        EXPECT_EQ(t, "");
    for (const std::string& t : d.CustomerInfo.Texts) EXPECT_EQ(t, "");
    for (uint8_t b : d.DefaultPassword) EXPECT_EQ(b, 0);
    for (char c : d.SerialPrefix) EXPECT_EQ(c, 0);
    EXPECT_EQ(d.TestOptions.Mode, 0);
    EXPECT_EQ(d.TestOptions.HiddenSectors, 0u);
    EXPECT_EQ(d.TestOptions.PartitionBoundarySectors, 0u);
    EXPECT_EQ(d.TestOptions.CdromSectors, 0u);
    EXPECT_EQ(d.DomainLayout.Mode, 0);
    // Unlike the other nested values checked here, an id goes to 0xFF and not to zero.
    EXPECT_EQ(d.DomainLayout.DomainIds[0], 0xFF);
}

// NumberRetries and AesEnable start out as a reset would leave them. SlotLimit has to be checked
// on a new record, because Reset() does not set it and the 16 can only come from construction.
TEST(ParameterDataConstruction, StartsEmptyWithSixteenSlots) {
    TParameterData d;
    EXPECT_EQ(d.SlotLimit, 16);
    EXPECT_EQ(d.Running, 0);
    EXPECT_EQ(d.ParameterFilePath, "");
    EXPECT_EQ(d.NumberRetries, 6);
    EXPECT_EQ(d.AesEnable, 0xFF);
    // Reads the global record, so this holds only while nothing that ran earlier in the process
    // has changed its SlotLimit.
    EXPECT_EQ(ParameterData.SlotLimit, 16);
}

// Clear() is a partial reset. PartitionBoundarySet stays 1 while PartitionBoundarySectors drops to
// 0, so after a Clear() the flag says nothing about the size, and a caller who wants the flags or
// the secure boundary gone must zero them itself.
TEST(TestOptionsClear, KeepsTheSecureBoundaryAndBothFlags) {
    TTestOptions o;
    o.Mode = 8;
    o.HiddenSectors = 1;
    o.PartitionBoundarySectors = 2;
    o.SecureBoundarySectors = 3;
    o.PartitionBoundarySet = 1;
    o.SecureBoundarySet = 1;
    o.CdromSectors = 4;
    o.Clear();
    EXPECT_EQ(o.Mode, 0);
    EXPECT_EQ(o.HiddenSectors, 0u);
    EXPECT_EQ(o.PartitionBoundarySectors, 0u);
    EXPECT_EQ(o.CdromSectors, 0u);
    EXPECT_EQ(o.SecureBoundarySectors, 3u);
    EXPECT_EQ(o.PartitionBoundarySet, 1u);
    EXPECT_EQ(o.SecureBoundarySet, 1u);
}

TEST(DomainLayoutInit, ZeroesAllButTheIdsWhichAreNone) {
    TDomainLayout l;
    l.Lead = l.Mode = l.DomainCount = 3;
    // One element of each array is made dirty, at a different index each time; the loop below then
    // checks indices 0 to 7 of all four.
    l.DomainKinds[7] = 1;
    l.DomainIds[2] = 6;
    l.DomainSectors[4] = 2048;
    l.Trailer[0] = 9;
    l.Init();
    EXPECT_EQ(l.Lead, 0);
    EXPECT_EQ(l.Mode, 0);
    EXPECT_EQ(l.DomainCount, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(l.DomainKinds[i], 0);
        EXPECT_EQ(l.DomainIds[i], 0xFF);
        EXPECT_EQ(l.DomainSectors[i], 0u);
        EXPECT_EQ(l.Trailer[i], 0);
    }
}

}  // namespace
