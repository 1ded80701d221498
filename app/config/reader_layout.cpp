// The drive's layout: flash geometry, partition mode and boundaries, volume labels, the images
// and folders that fill it, and the firmware files.
#include "app/config/parameter_keys.h"
#include "app/config/reader_steps.h"
#include "platform/sys/messagebox.h"

namespace {

// As long as the volume label limit of 11 used below; change both together.
constexpr const char* ElevenBlanks = "           ";

// Reads the keys in list order and stops at the first refusal. Fields filled before that keep
// their new text, so the record is only partly filled after a non-zero result.
uint8_t readTexts(const std::string& path, std::initializer_list<std::pair<TextKey, std::string*>> keys) {
    for (const auto& [key, stored] : keys)
        if (uint8_t code = ReadTextKey(path, key, *stored)) return code;
    return 0;
}

// Sets no error code, length limit or replacement for an empty text, just the read limit for
// names; the other members keep TextKey's defaults.
TextKey nameKey(const char* section, const char* key) {
    return {.section = section, .key = key, .limit = NameLimit};
}

}  // namespace

uint8_t ReadFlashGeometry(const std::string& path, TParameterStrings& s) {
    // The order must match the stored array below, as the two are paired by index. A KB is two
    // 512-byte sectors, so the largest hidden size whose sector count fits 32 bits is 2147483647
    // KB.
    const RangedKey keys[] = {
        {.section = "Configuration", .key = "Total Slots", .code = ParameterError::TotalSlots, .high = 0xFFFF},
        {.section = "Configuration", .key = "Flash", .code = ParameterError::Flash, .high = 0xFFFF},
        {.section = "Configuration", .key = "Flash Pieces", .code = ParameterError::FlashPieces, .high = 255},
        // No range of its own; the size in sectors must fit 32 bits.
        {.section = "Configuration", .key = "Hidden Size KB", .code = ParameterError::HiddenSize,
         .high = UINT32_MAX, .sectorsPer = 2},
    };
    std::string* stored[] = {&s.TotalSlots, &s.Flash, &s.FlashPieces, &s.HiddenSizeKB};
    for (int i = 0; i < 4; ++i)
        if (uint8_t code = ReadRangedKey(path, keys[i], *stored[i])) return code;
    return 0;
}

uint8_t ReadPartitions(const std::string& path, TParameterStrings& s) {
    RangedKey mode{.section = "Extra", .key = "Mode", .code = ParameterError::Mode, .high = 255,
                   .refuseEmpty = true};
    // Mode is read first because the boundary check below depends on it.
    if (uint8_t code = ReadRangedKey(path, mode, s.Mode)) return code;

    // An MB is 2048 sectors of 512 bytes, so a boundary of 100 MB stands for 204800 sectors. An
    // empty text is replaced by "-1".
    RangedKey boundary{.section = "Configuration", .key = "Partition Boundary MB",
                       .code = ParameterError::PartitionBoundary, .high = 999999999, .stored = StoredAs::AsRead,
                       .whenEmpty = "-1", .sectorsPer = 2048, .restOfDevice = true};
    // Keeps the code of the first boundary, so a refusal of either key reports PartitionBoundary.
    RangedKey secure = boundary;
    secure.key = "Secure Partition Boundary MB";
    // The Given flag is needed beside the text: once "-1" has been filled in for an empty key, the
    // text no longer shows whether the file named a boundary.
    if (uint8_t code = ReadRangedKey(path, boundary, s.PartitionBoundaryMB, &s.PartitionBoundaryGiven)) return code;
    if (uint8_t code = ReadRangedKey(path, secure, s.SecureBoundaryMB, &s.SecureBoundaryGiven)) return code;
    // Modes 7 and 8 split the device at a boundary; without one the layout cannot be built.
    bool splitMode = s.Mode == "7" || s.Mode == "8";
    // One boundary of the two is enough; the file is refused only when both flags are 0. Mode was
    // compared as text above, so this check depends on its stored form being exactly "7" or "8".
    if (splitMode && !s.PartitionBoundaryGiven && !s.SecureBoundaryGiven) {
        // The code returned below is also the one both boundary keys carry, so it does not tell a
        // missing boundary from a refused one; the message does.
        plat::messageBox("No set partition Boundary", "TXK461MP", plat::mb::Ok);
        return ParameterError::PartitionBoundary;
    }

    // Counted in MB like the boundaries, but without their "-1" for an empty text and without a
    // Given flag.
    RangedKey cdrom{.section = "Configuration", .key = "CDROM Size", .code = ParameterError::CdromSize,
                    .high = 999999999, .stored = StoredAs::AsRead, .sectorsPer = 2048};
    return ReadRangedKey(path, cdrom, s.CdromSize);
}

// Production labels are cut to 11 characters, not refused: "MYLONGVOLUME" is kept as
// "MYLONGVOLUM".
uint8_t ReadMPVolumeLabels(const std::string& path, TParameterStrings& s) {
    return readTexts(path, {{{.section = "Misc", .key = "Volume Label", .cutTo = 11}, &s.VolumeLabel},
                            {{.section = "Misc", .key = "Privacy Volume Label", .cutTo = 11}, &s.PrivacyVolumeLabel}});
}

// The two labels differ here: the volume label has a maximum length and an error code, while the
// privacy label is cut to 11 characters as in production. Both become eleven blanks when empty.
uint8_t ReadQCVolumeLabels(const std::string& path, TParameterStrings& s) {
    return readTexts(path, {{{.section = "Misc", .key = "Volume Label", .code = ParameterError::VolumeLabel,
                              .whenEmpty = ElevenBlanks, .maxLength = 11},
                             &s.VolumeLabel},
                            {{.section = "Misc", .key = "Privacy Volume Label", .whenEmpty = ElevenBlanks,
                              .cutTo = 11},
                             &s.PrivacyVolumeLabel}});
}

// Stores names and folders as texts. Hidden Source stands in [Configuration], the others in
// [Misc].
uint8_t ReadImagesAndFolders(const std::string& path, TParameterStrings& s) {
    return readTexts(path, {{nameKey("Misc", "Source Image"), &s.SourceImage},
                            {nameKey("Misc", "Source Image 2"), &s.SourceImage2},
                            {nameKey("Misc", "FDD Image"), &s.FddImage},
                            {nameKey("Misc", "HDD Image"), &s.HddImage},
                            {nameKey("Configuration", "Hidden Source"), &s.HiddenSource},
                            {nameKey("Misc", "CDROM Image"), &s.CdromImage},
                            {nameKey("Misc", "Source Folder"), &s.SourceFolder},
                            {nameKey("Misc", "Privacy Folder"), &s.PrivacyFolder}});
}

uint8_t ReadFirmwareFiles(const std::string& path, TParameterStrings& s) {
    RangedKey isp{.section = "Firmware", .key = "ISP", .code = ParameterError::Isp, .high = 255};
    // Checked before the names, so a refused ISP number leaves the three file names as SetDefaults
    // left them, empty.
    if (uint8_t code = ReadRangedKey(path, isp, s.Isp)) return code;
    return readTexts(path, {{nameKey("Firmware", "Burner File"), &s.BurnerFile},
                            {nameKey("Firmware", "Firmware Name"), &s.FirmwareName},
                            {nameKey("Firmware", "Verified Firmware Name"), &s.VerifiedFirmwareName}});
}
