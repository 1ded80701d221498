// The loaded parameter file: refilled at every Start, read by every part of the system.
#pragma once

#include <cstdint>
#include <string>

#include "records/customer_info_strings.h"
#include "records/domain_layout.h"
#include "records/test_options.h"

// The serial descriptor holds 24 characters; 16 of a form-1 serial are not the prefix.
inline constexpr uint32_t kSerialPrefixMaxLength = 8;

struct TParameterData {
    uint8_t Loaded = 0;  // selects the erase flag of the firmware burner's erase-all
    uint8_t WaferEraseAll = 0;
    std::string ParameterFilePath;
    uint8_t Running = 0;  // 1 while a Start run is in progress
    uint8_t SlotLimit = 16;
    uint8_t SkipICCheck = 0;
    std::string ParameterRootPath;
    std::string ReportPath;
    uint8_t FormatType = 0;
    uint8_t RSADisable = 0;
    uint8_t ParametersValid = 0;
    uint8_t SecurityFlags = 0;
    uint8_t DelayGetStatus = 0;
    uint8_t EccBitSelect = 0;
    uint8_t DieSwitchOption = 0;
    uint8_t SequencerType = 0;
    uint8_t FC1 = 0;
    uint8_t FC2 = 0;
    TTestOptions TestOptions;
    uint8_t SettingsConverted = 1;
    uint8_t AesEnable = 0xFF;
    uint8_t AesMode = 0;
    uint8_t LockPartition = 0;
    // Up to 16 characters; a 16-character password has no terminating zero.
    uint8_t DefaultPassword[16] = {};
    uint8_t NumberRetries = 6;
    uint8_t PhysicalDriveRequest = 0;
    TDomainLayout DomainLayout;
    uint8_t DoPreformatTest = 0;
    uint8_t DoHWLockTest = 0;
    uint8_t PhysicalDriveMode = 0;
    uint8_t EraseAll = 0;
    TCustomerInfoStrings CustomerInfo;
    uint32_t PCNumber = 0;
    uint16_t FlashSize = 0;
    uint16_t FlashPieces = 0;
    uint16_t TotalSlots = 0;
    uint32_t PreformatTargetCapacity = 0;
    uint8_t FileSystem1 = 0;
    uint8_t FileSystem2 = 0;
    std::string HddImage;
    std::string HiddenSource;
    std::string CdromImage;
    std::string FddImage;
    std::string SourceImage;
    std::string SourceImage2;
    std::string VolumeLabel;
    std::string PrivacyVolumeLabel;
    std::string SourceFolder;
    std::string PrivacyFolder;
    std::string CustomizeFile;
    uint8_t IspEnable = 0;
    std::string BurnerFile;
    std::string FirmwareName;
    std::string VerifiedFirmwareName;
    uint8_t SerialPrefixLength = 0;
    char SerialPrefix[16] = {};  // upper-case hexadecimal digits, zero-terminated
    std::string QuartzLibrary;

    TParameterData() { Reset(); }
    // Back to the values before a load. Keeps what belongs to the window and the run rather than
    // to the file: Loaded, WaferEraseAll, the three paths, Running, SlotLimit, SkipICCheck,
    // FormatType and EraseAll. Also clears AltResultColours.
    void Reset();
};
