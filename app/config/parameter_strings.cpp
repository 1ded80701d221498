/*
 * Puts a TParameterStrings back to its empty state, so that a new read starts without texts from
 * an earlier one.
 */
#include "app/config/parameter_strings.h"

void TParameterStrings::SetDefaults() {
    for (std::string* text :
         {&QuartzLibrary, &UsbVid, &UsbPid, &ProductName, &ManufacturerName, &InquiryVersion,
          &StartSerialNumber, &EndSerialNumber, &PCNumber, &FirmwareVersion, &Year, &Month, &Day, &FC1,
          &FC2, &AesEnable, &LockPartition, &DefaultPassword, &HidPid, &NumberRetries, &CustomizeFile,
          &TotalSlots, &Flash, &FlashPieces, &HiddenSizeKB, &ResetSerialNumber, &PartitionBoundaryMB,
          &SecureBoundaryMB, &CdromSize, &HiddenSource, &PreformatTargetCapacity, &Mode, &DoHWLockTest,
          &Isp, &BurnerFile, &FirmwareName, &VerifiedFirmwareName, &VolumeLabel, &PrivacyVolumeLabel,
          &SourceImage, &SourceImage2, &FddImage, &HddImage, &CdromImage, &SourceFolder, &PrivacyFolder})
        text->clear();
    // ReadRSADisable writes this byte just when its key has a text, and ReadFileSystems returns
    // before writing a refused value, so both rely on the zeros set here.
    RSADisable = 0;
    DieSwitchOption = 0;
    EccBitSelect = 0;
    DelayGetStatus = 0;
    DoPreformatTest = 0;
    FileSystem1 = 0;
    FileSystem2 = 0;
}
