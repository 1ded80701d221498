/*
 * Puts a parameter record back to its values before a load, field by field, so that the fields
 * left out keep what they hold. The constructor runs the same code after the member initialisers,
 * so where both give a value, the one here wins.
 */
#include "records/parameter_data.h"

#include <algorithm>

#include "records/globals.h"

void TParameterData::Reset() {
    RSADisable = 0;
    ParametersValid = 0;
    SecurityFlags = 0;
    DelayGetStatus = 0;
    EccBitSelect = 0;
    DieSwitchOption = 0;
    SequencerType = 0;
    FC1 = 0;
    FC2 = 0;
    TestOptions.Clear();
    SettingsConverted = 1;
    AesEnable = 0xFF;
    AesMode = 0;
    LockPartition = 0;
    std::ranges::fill(DefaultPassword, 0);
    NumberRetries = 6;
    PhysicalDriveRequest = 0;
    DomainLayout.Init();
    DoPreformatTest = 0;
    DoHWLockTest = 0;
    PhysicalDriveMode = 0;
    CustomerInfo.Clear();
    PCNumber = 0;
    FlashSize = 0;
    FlashPieces = 0;
    TotalSlots = 0;
    PreformatTargetCapacity = 0;
    FileSystem1 = 0;
    FileSystem2 = 0;
    for (std::string* text : {&HddImage, &HiddenSource, &CdromImage, &FddImage, &SourceImage,
                              &SourceImage2, &VolumeLabel, &PrivacyVolumeLabel, &SourceFolder,
                              &PrivacyFolder, &CustomizeFile, &BurnerFile, &FirmwareName,
                              &VerifiedFirmwareName, &QuartzLibrary})
        text->clear();
    IspEnable = 0;
    SerialPrefixLength = 0;
    std::ranges::fill(SerialPrefix, 0);
    // This flag is global, not part of the record: constructing even a temporary TParameterData
    // clears it, while copying a record does not.
    AltResultColours.store(0);
}
