// The labels of the parameter-file keys that a reader can refuse. A reader's result is the index
// of the label of its first refused key; above the last index the caller shows "UnKnow Error".
#pragma once

#include <array>
#include <cstdint>
#include <string>

extern const std::array<std::string, 48> ParameterErrorLabels;

// Indexes of the labels, as the readers return them.
namespace ParameterError {
inline constexpr uint8_t None = 0;
inline constexpr uint8_t ParameterType = 1;
inline constexpr uint8_t UsbVid = 2;
inline constexpr uint8_t UsbPid = 3;
inline constexpr uint8_t HidPid = 4;
inline constexpr uint8_t ProductName = 5;
inline constexpr uint8_t ManufacturerName = 6;
inline constexpr uint8_t InquiryVersion = 7;
inline constexpr uint8_t TotalSlots = 8;
inline constexpr uint8_t Flash = 9;
inline constexpr uint8_t FlashPieces = 10;
inline constexpr uint8_t VolumeLabel = 11;
inline constexpr uint8_t PrivacyVolumeLabel = 12;
inline constexpr uint8_t Mode = 13;
inline constexpr uint8_t PartitionBoundary = 14;
inline constexpr uint8_t DoPreformatTest = 15;
inline constexpr uint8_t PreformatTargetCapacity = 16;
inline constexpr uint8_t FileSystem1 = 17;
inline constexpr uint8_t FileSystem2 = 18;
inline constexpr uint8_t FddImage = 19;
inline constexpr uint8_t HddImage = 20;
inline constexpr uint8_t HiddenSource = 21;
inline constexpr uint8_t CdromImage = 22;
inline constexpr uint8_t SourceFolder = 23;
inline constexpr uint8_t PrivacyFolder = 24;
inline constexpr uint8_t HiddenSize = 25;
inline constexpr uint8_t DoHWLockTest = 26;
inline constexpr uint8_t Tick = 27;
inline constexpr uint8_t FC1 = 28;
inline constexpr uint8_t FC2 = 29;
inline constexpr uint8_t AesEnable = 30;
inline constexpr uint8_t LockPartition = 31;
inline constexpr uint8_t DefaultPassword = 32;
inline constexpr uint8_t NumberRetries = 33;
inline constexpr uint8_t PCNumber = 34;
inline constexpr uint8_t ResetSerialNumber = 35;
inline constexpr uint8_t StartSerialNumber = 36;
inline constexpr uint8_t EndSerialNumber = 37;
inline constexpr uint8_t Isp = 38;
inline constexpr uint8_t BurnerFile = 39;
inline constexpr uint8_t FirmwareName = 40;
inline constexpr uint8_t VerifiedFirmwareName = 41;
inline constexpr uint8_t FirmwareVersion = 42;
inline constexpr uint8_t Year = 43;
inline constexpr uint8_t Month = 44;
inline constexpr uint8_t Day = 45;
inline constexpr uint8_t CdromSize = 46;
// Refusals without a label of their own ("FormatType", "Erase All").
inline constexpr uint8_t Unknown = 47;
}  // namespace ParameterError
