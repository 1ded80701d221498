// The steps of the two parameter-file readers, in the groups both readers share. Each step reads
// its keys in order and returns 0, or the code of the first key it refuses.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/config/parameter_strings.h"

using ReaderStep = uint8_t (*)(const std::string& path, TParameterStrings& s);

// Runs the steps in order up to the first refusal.
uint8_t RunReaderSteps(const std::string& path, TParameterStrings& s, std::initializer_list<ReaderStep> steps);

// Both readers.
uint8_t ReadLibraryAndSwitches(const std::string& path, TParameterStrings& s);
uint8_t ReadFormatAndFlashSettings(const std::string& path, TParameterStrings& s);
uint8_t ReadFlashGeometry(const std::string& path, TParameterStrings& s);
uint8_t ReadPartitions(const std::string& path, TParameterStrings& s);
uint8_t ReadFileSystems(const std::string& path, TParameterStrings& s);
uint8_t ReadImagesAndFolders(const std::string& path, TParameterStrings& s);
uint8_t ReadTestsAndSecurity(const std::string& path, TParameterStrings& s);
uint8_t ApplyVendorIdRule(const std::string& path, TParameterStrings& s);
// The number keys read only by the run: present with a text that is no number, refused.
uint8_t ReadRunSettingNumbers(const std::string& path, TParameterStrings& s);

// Production reader only.
uint8_t ReadRSADisable(const std::string& path, TParameterStrings& s);
uint8_t ReadMPCustomerIds(const std::string& path, TParameterStrings& s);
uint8_t ReadSerialRange(const std::string& path, TParameterStrings& s);
uint8_t ReadMPVolumeLabels(const std::string& path, TParameterStrings& s);
uint8_t ReadPCNumber(const std::string& path, TParameterStrings& s);
uint8_t ReadFirmwareFiles(const std::string& path, TParameterStrings& s);
uint8_t ReadEraseAll(const std::string& path, TParameterStrings& s);

// QC reader only.
uint8_t ReadQCCustomerIds(const std::string& path, TParameterStrings& s);
uint8_t ReadQCVolumeLabels(const std::string& path, TParameterStrings& s);
uint8_t ReadQCRelease(const std::string& path, TParameterStrings& s);
