// Turns the texts of a read into TParameterData. The production and QC converters differ only in
// which customer and firmware texts they take over.
#include <algorithm>
#include <cstring>

#include "records/maker_identity.h"
#include "app/config/parameter_reader.h"
#include "app/config/parse_number.h"
#include "records/globals.h"

namespace {

constexpr int32_t RestOfDeviceMB = 999999999;
// Twice RestOfDeviceMB, not its product with 2048, which would not fit 32 bits.
constexpr uint32_t RestOfDeviceSectors = 1999999998;
constexpr uint32_t SectorsPerMB = 2048;

bool number(const std::string& text, int32_t& value) { return ParseNumber(text, &value) == 0; }

// Wraps modulo 2^32: 2097151 MB is the largest size that keeps its value.
uint32_t mbToSectors(int32_t mb) { return static_cast<uint32_t>(mb) * SectorsPerMB; }

void copyBytes(const TParameterStrings& s, TParameterData* d, bool qc) {
    d->FormatType = s.FormatType;
    d->SkipICCheck = s.SkipICCheck;
    d->QuartzLibrary = s.QuartzLibrary;
    // A QC conversion stops here and leaves the five fields below as the record held them.
    if (qc) return;
    d->RSADisable = s.RSADisable;
    d->EraseAll = s.EraseAll;
    d->DelayGetStatus = s.DelayGetStatus;
    d->EccBitSelect = s.EccBitSelect;
    d->DieSwitchOption = s.DieSwitchOption;
}

int convertFlashSettings(const TParameterStrings& s, TParameterData* d) {
    int32_t fc1 = 0, fc2 = 0;
    if (!number(s.FC1, fc1) || !number(s.FC2, fc2)) return 2;
    // The unsigned compare refuses negative numbers together with those above 255, so the casts
    // below lose nothing.
    if (static_cast<uint32_t>(fc1) > 255 || static_cast<uint32_t>(fc2) > 255) return 2;
    d->FC1 = static_cast<uint8_t>(fc1);
    d->FC2 = static_cast<uint8_t>(fc2);
    return 0;
}

// All texts are parsed before a number is stored, so a refusal has changed nothing but the two
// presence flags. The secure boundary has its own code, 14; the others share 2.
int convertTestOptions(const TParameterStrings& s, TTestOptions& o) {
    o.PartitionBoundarySet = s.PartitionBoundaryGiven;
    o.SecureBoundarySet = s.SecureBoundaryGiven;
    int32_t mode = 0, boundary = 0, secure = 0, hiddenKB = 0, cdromMB = 0;
    if (!number(s.Mode, mode) || !number(s.PartitionBoundaryMB, boundary)) return 2;
    if (!number(s.SecureBoundaryMB, secure)) return 14;
    if (!number(s.HiddenSizeKB, hiddenKB) || !number(s.CdromSize, cdromMB)) return 2;
    o.Mode = static_cast<uint8_t>(mode);
    // A missing boundary ("-1") becomes 0xFFFFF800 with its presence flag 0.
    o.PartitionBoundarySectors = boundary == RestOfDeviceMB ? RestOfDeviceSectors : mbToSectors(boundary);
    // Here -1 gives 0 sectors, unlike the partition boundary, which wraps. 999999999 gives
    // 1999999998, and 4 MB gives 8192.
    o.SecureBoundarySectors = secure == -1               ? 0
                              : secure == RestOfDeviceMB ? RestOfDeviceSectors
                                                         : mbToSectors(secure);
    o.HiddenSectors = static_cast<uint32_t>(hiddenKB) * 2;
    o.CdromSectors = mbToSectors(cdromMB);
    return 0;
}

// The type picks whether TestOptions or DomainLayout is filled, never both. Any refusal from
// BuildDomainLayout, such as 13 or 47, is reported as 3.
int convertLayout(const std::string& path, uint8_t type, const TParameterStrings& s, TParameterData* d) {
    if (type == 1) return convertTestOptions(s, d->TestOptions);
    if (type == 2) return BuildDomainLayout(path, &d->DomainLayout, 0, s) ? 3 : 0;
    return 255;
}

int convertSecurity(const TParameterStrings& s, TParameterData* d) {
    int32_t aes = 0, lock = 0, retries = 0;
    if (!number(s.AesEnable, aes) || (aes != 0 && aes != 1)) return 1;
    // The key is checked first, so a text other than 0 or 1 is refused even where the customer
    // code then forces AES off.
    if (FirmwareChecksOff(BuildInfo.CustomerCode)) aes = 0;
    d->AesEnable = aes == 1 ? 1 : 0xFF;
    // Reads the layout mode, so convertLayout has to run before when the type is 2. With AES on,
    // layout mode 8 gives 2 and another mode gives 3.
    d->AesMode = aes == 1 ? (d->DomainLayout.Mode == 8 ? 2 : 3) : 0;

    // Cleared first so that no earlier password stays when the lock is off and a short one is
    // padded with zeros. A password that fills the field has no terminator.
    std::ranges::fill(d->DefaultPassword, 0);
    if (!number(s.LockPartition, lock)) return 1;
    d->LockPartition = lock == 1 ? 1 : 0;
    if (d->LockPartition)
        std::memcpy(d->DefaultPassword, s.DefaultPassword.data(),
                    std::min(s.DefaultPassword.size(), sizeof d->DefaultPassword));

    if (!number(s.NumberRetries, retries)) return 1;
    // 0 selects the default of 6. After that 3 to 255 is accepted, so 2 is refused and the value
    // fits its byte.
    if (retries == 0) retries = 6;
    if (retries < 3 || retries > 255) return 1;
    d->NumberRetries = static_cast<uint8_t>(retries);
    d->CustomizeFile = s.CustomizeFile;
    return 0;
}

int convertTests(const TParameterStrings& s, TParameterData* d) {
    int32_t capacity = 0, lockTest = 0;
    d->DoPreformatTest = s.DoPreformatTest;
    // The capacity text is parsed only when the test is on; otherwise its content does not matter
    // and 0 is stored.
    if (d->DoPreformatTest == 1 && !number(s.PreformatTargetCapacity, capacity)) return 1;
    d->PreformatTargetCapacity = d->DoPreformatTest == 1 ? static_cast<uint32_t>(capacity) : 0;
    if (!number(s.DoHWLockTest, lockTest)) return 1;
    d->DoHWLockTest = lockTest == 1 ? 1 : 0;
    return 0;
}

// The vendor ID, manufacturer and product texts go into two slots each, and both must change
// together. The firmware version and date are taken over for QC only.
void convertCustomerTexts(const TParameterStrings& s, TCustomerInfoStrings& c, bool qc) {
    using C = TCustomerInfoStrings;
    c[C::UsbVid] = s.UsbVid;
    c[C::UsbPid] = s.UsbPid;
    c[C::Product] = s.ProductName;
    c[C::Manufacturer] = s.ManufacturerName;
    c[C::InquiryVersion] = s.InquiryVersion;
    c[C::SecondVid] = s.UsbVid;
    c[C::HidPid] = s.HidPid;
    c[C::ManufacturerAgain] = s.ManufacturerName;
    c[C::ProductAgain] = s.ProductName;
    if (!qc) return;
    c[C::FirmwareVersion] = s.FirmwareVersion;
    c[C::Year] = s.Year;
    c[C::Month] = s.Month;
    c[C::Day] = s.Day;
}

// The four texts are parsed before the first is stored, so a refusal leaves the counts unchanged.
int convertCounts(const TParameterStrings& s, TParameterData* d) {
    int32_t pc = 0, flash = 0, pieces = 0, slots = 0;
    if (!number(s.PCNumber, pc) || !number(s.Flash, flash) || !number(s.FlashPieces, pieces) ||
        !number(s.TotalSlots, slots))
        return 1;
    d->PCNumber = static_cast<uint32_t>(pc);
    d->FlashSize = static_cast<uint16_t>(flash);
    d->FlashPieces = static_cast<uint16_t>(pieces);
    d->TotalSlots = static_cast<uint16_t>(slots);
    return 0;
}

void convertContent(const TParameterStrings& s, TParameterData* d) {
    d->FileSystem1 = s.FileSystem1;
    d->FileSystem2 = s.FileSystem2;
    d->HddImage = s.HddImage;
    d->HiddenSource = s.HiddenSource;
    d->CdromImage = s.CdromImage;
    d->FddImage = s.FddImage;
    d->SourceImage = s.SourceImage;
    d->SourceImage2 = s.SourceImage2;
    d->VolumeLabel = s.VolumeLabel;
    d->PrivacyVolumeLabel = s.PrivacyVolumeLabel;
    d->SourceFolder = s.SourceFolder;
    d->PrivacyFolder = s.PrivacyFolder;
}

int convertFirmware(const TParameterStrings& s, TParameterData* d) {
    int32_t isp = 0;
    if (!number(s.Isp, isp)) return 1;
    d->IspEnable = isp == 1 ? 1 : 0;
    d->BurnerFile = s.BurnerFile;
    d->FirmwareName = s.FirmwareName;
    d->VerifiedFirmwareName = s.VerifiedFirmwareName;
    return 0;
}

// Runs the stages in order and stops at the first nonzero code. What earlier stages stored stays
// in the record, so after a failure it is only partly filled.
int convert(const std::string& path, uint8_t type, const TParameterStrings& s, TParameterData* d, bool qc) {
    copyBytes(s, d, qc);
    if (int r = convertFlashSettings(s, d)) return r;
    if (int r = convertLayout(path, type, s, d)) return r;
    // Set once flash settings and layout are in; a refusal further down does not clear it.
    d->SettingsConverted = 1;
    if (int r = convertSecurity(s, d)) return r;
    if (int r = convertTests(s, d)) return r;
    convertCustomerTexts(s, d->CustomerInfo, qc);
    if (int r = convertCounts(s, d)) return r;
    convertContent(s, d);
    // A QC conversion ends without touching IspEnable or the burner and firmware file names.
    return qc ? 0 : convertFirmware(s, d);
}

}  // namespace

int ConvertMPParameters(const std::string& path, uint8_t type, const TParameterStrings& s, TParameterData* d) {
    return convert(path, type, s, d, false);
}

int ConvertQCParameters(const std::string& path, uint8_t type, const TParameterStrings& s, TParameterData* d) {
    return convert(path, type, s, d, true);
}
