/*
 * Lists the checks for production and QC files as ordered steps that share one TParameterStrings.
 * The order decides which of several bad keys is reported, since the first refused one gives the
 * result.
 */
#include "app/config/parameter_reader.h"
#include "app/config/reader_steps.h"

uint8_t ReadMPParameters(const std::string& path, TParameterStrings& s) {
    return RunReaderSteps(path, s,
                          {ReadLibraryAndSwitches, ReadRSADisable, ReadFormatAndFlashSettings, ReadMPCustomerIds,
                           ReadFlashGeometry, ReadSerialRange, ReadPartitions, ReadMPVolumeLabels, ReadPCNumber,
                           ReadFileSystems, ReadImagesAndFolders, ReadFirmwareFiles, ReadTestsAndSecurity,
                           ReadEraseAll, ReadRunSettingNumbers, ApplyVendorIdRule});
}

// Has no steps for RSADisable, serial range, PC number, firmware files or erase all, and adds one
// for the release.
uint8_t ReadQCParameters(const std::string& path, TParameterStrings& s) {
    return RunReaderSteps(path, s,
                          {ReadLibraryAndSwitches, ReadFormatAndFlashSettings, ReadQCCustomerIds, ReadFlashGeometry,
                           ReadPartitions, ReadQCVolumeLabels, ReadQCRelease, ReadFileSystems,
                           ReadImagesAndFolders, ReadTestsAndSecurity, ReadRunSettingNumbers, ApplyVendorIdRule});
}
