// The working record of one parameter-file read: every accepted key as the text the reader
// stored, and the few keys kept as bytes. The converters turn it into TParameterData.
#pragma once

#include <cstdint>
#include <string>

struct TParameterStrings {
    // [Customize Info]
    std::string QuartzLibrary;
    std::string UsbVid;
    std::string UsbPid;
    std::string ProductName;
    std::string ManufacturerName;
    std::string InquiryVersion;
    std::string StartSerialNumber;
    std::string EndSerialNumber;
    std::string PCNumber;
    // [QC] (QC reads only)
    std::string FirmwareVersion;
    std::string Year;
    std::string Month;
    std::string Day;
    // [Advance]
    std::string FC1;
    std::string FC2;
    std::string AesEnable;
    std::string LockPartition;
    std::string DefaultPassword;
    std::string HidPid;
    std::string NumberRetries;
    std::string CustomizeFile;
    // [Configuration]
    std::string TotalSlots;
    std::string Flash;
    std::string FlashPieces;
    std::string HiddenSizeKB;
    std::string ResetSerialNumber;
    std::string PartitionBoundaryMB;
    std::string SecureBoundaryMB;
    std::string CdromSize;
    std::string HiddenSource;
    std::string PreformatTargetCapacity;
    // [Extra], [TestItemOption], [Firmware]
    std::string Mode;
    std::string DoHWLockTest;
    std::string Isp;
    std::string BurnerFile;
    std::string FirmwareName;
    std::string VerifiedFirmwareName;
    // [Misc]
    std::string VolumeLabel;
    std::string PrivacyVolumeLabel;
    std::string SourceImage;
    std::string SourceImage2;
    std::string FddImage;
    std::string HddImage;
    std::string CdromImage;
    std::string SourceFolder;
    std::string PrivacyFolder;

    // Low 8 bits of the numbers read.
    uint8_t FormatType = 0;
    uint8_t RSADisable = 0;
    uint8_t SkipICCheck = 0;
    uint8_t FileSystem1 = 0;
    uint8_t FileSystem2 = 0;
    uint8_t DelayGetStatus = 0;
    uint8_t EccBitSelect = 0;
    uint8_t DieSwitchOption = 0;
    uint8_t EraseAll = 0;
    uint8_t DoPreformatTest = 0;         // 1 when "Do Preformat Test" is non-zero
    uint8_t PartitionBoundaryGiven = 0;  // 1 when "Partition Boundary MB" has a text
    uint8_t SecureBoundaryGiven = 0;     // 1 when "Secure Partition Boundary MB" has a text

    // Empties every text and clears the bytes that a reader may leave unwritten.
    void SetDefaults();
};
