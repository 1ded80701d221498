// The content of a drive's areas: the hidden area cleared and given its image, then every area
// its image, or a fresh FAT volume with the configured folder copied into it.
#include <filesystem>

#include "records/globals.h"
#include "device/partition_modes.h"
#include "engine/sequencer/lun_settings.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/production/partition_sizes.h"
#include "media/drive_disk.h"
#include "media/fat_format.h"
#include "media/image_writers.h"
#include "media/low_level_copy.h"
#include "media/twice_read_disk.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

// Fills a drive with its content, area by area, and stops at the first step that fails.
// TestBuildDeviceDrive handles the hidden area first and then picks the single-area, two-area or
// image-pair path by TargetMode. Each path loads the LUN settings just before it writes an image
// or calls CopySourceFolder, since both read them from the shared COnStart_A object. Positions and
// lengths are kept in sectors and pass through toBlocks on their way to the writers.
constexpr uint8_t kVendorTransfer = 1;  // the hidden area lies behind every LUN
constexpr uint8_t kAreaPlain = 0;
constexpr uint8_t kPlainSectorWrites = 1;
constexpr uint8_t kPartitionType = 14;
constexpr size_t kFolderLimit = 260;
constexpr size_t kFolderPathLimit = 258;

TMediaSlot& media(COnStart_A& s) {
    // Refreshed at every call, so a writer gets the current block size and format type. The slot
    // itself lives on in the object, which lets CopySourceFolder read the volume start from it
    // after the format.
    s.Media.SectorsPerBlock = s.SectorsPerBlock;
    s.Media.FormatType = ParameterData.FormatType;
    return s.Media;
}

// Sectors in the drive's blocks; the CD-ROM and hard-disk image mode counts in sectors.
uint32_t toBlocks(const COnStart_A& s, uint32_t sectors) {
    // Counts below 8 pass unchanged, and so does everything while SectorsPerBlock is 0, which also
    // avoids a division by zero. With 8 sectors per block 4096 becomes 512; a remainder is
    // dropped.
    if (IsImagePairMode(s.TargetMode) || sectors < 8 || s.SectorsPerBlock == 0) return sectors;
    return sectors / s.SectorsPerBlock;
}

// The area's image, or a FAT volume with the area's folder.
int writeAreaContent(COnStart_A& s, uint8_t letter, uint32_t start, uint32_t length) {
    // CopySourceFolder sets its own error code, so only a failed image write is given one here.
    if (s.LunImage.empty()) return s.CopySourceFolder(letter, start, length);
    int r = DevWriteFile2RM(s.LunImage.c_str(), static_cast<char>(letter), toBlocks(s, start), toBlocks(s, length),
                            0, kAreaPlain, media(s));
    return r != 0 ? s.FailWith(3154, r) : 0;
}

// A floppy or CD-ROM image into the first area.
int writeImageArea(COnStart_A& s, const std::string& image, uint8_t letter, uint32_t start, uint32_t length) {
    const char drive = static_cast<char>(letter);
    // The choice follows the mode the device is in now, not TargetMode. The CD writer is given no
    // length.
    int r = s.DeviceMode == 21
                ? DevWriteFile2CD(image.c_str(), drive, toBlocks(s, start), 0, kAreaPlain)
                : DevWriteFile2RM(image.c_str(), drive, toBlocks(s, start), toBlocks(s, length), 0, kAreaPlain, media(s));
    if (r == 0) return 0;
    return s.FailWith(r == 1 ? 3146 : 3140, r);
}

int writeHiddenArea(COnStart_A& s) {
    const uint32_t F = s.Slot->FlashCapacity;
    const uint32_t H = s.Options.HiddenSectors;
    const char drive = static_cast<char>(s.Slot->DriveLetters[0]);
    // The hidden area takes the last H sectors of the flash, so it starts at F - H; the clearing
    // comes first because the image is written over it.
    if (ParameterData.TestOptions.HiddenSectors != 0) {
        int r = DevWriteData2RM(0, drive, toBlocks(s, F - H), toBlocks(s, ParameterData.TestOptions.HiddenSectors),
                                kVendorTransfer, kAreaPlain);
        if (r != 0) return s.FailWith(3181, r);
    }
    if (ParameterData.HiddenSource.empty()) return 0;
    // A hidden image with no hidden sectors configured has nowhere to go, and that fails the
    // drive.
    if (ParameterData.TestOptions.HiddenSectors == 0) return s.FailWith(3149, 1);
    int r = DevWriteFile2RM(ParameterData.HiddenSource.c_str(), drive, kPlainSectorWrites,
                            toBlocks(s, F - H + kHiddenImageOffset), toBlocks(s, H - kHiddenImageOffset),
                            kVendorTransfer, kAreaPlain);
    return r != 0 ? s.FailWith(3149, r) : 0;
}

// The private settings inside the secure area, opened with the drive password for the write and
// closed again when anything fails, so that a failed drive never leaves with a password set.
int writeSecureArea(COnStart_A& s, uint32_t length) {
    const uint8_t letter = s.Slot->DriveLetters[0];
    if (s.DevPasswordControl(letter, 1, 0) != 0) {
        plat::debugOut("ERR : COnStart_A::TestBuildDeviceDrive, Mode8 set password");
        return s.FailWith(3191, 19);
    }
    plat::sleepMs(100);
    plat::debugOut("COnStart_A::TestBuildDeviceDrive, Mode 8: security read/write test");
    int r = s.TestReadWrite(0);
    if (r != 0) {
        plat::debugOut("ERR: COnStart_A::TestBuildDeviceDrive, Mode 8: security read/write test fail");
        r = 20;
    } else {
        // The settings are loaded only once the read/write test has passed, and writeAreaContent
        // then picks the image or the folder from them.
        FillLunSettings(s, LunSettings::kPrivate);
        r = writeAreaContent(s, letter, 0, length);
    }
    // On success the password stays set; every failure after it was set comes through here.
    if (r != 0) s.DevPasswordControl(letter, 0, 0);
    return r;
}

// The two passes run in array order, and without a single-area device pass k goes to drive letter
// k. The image pointer is set in the plans that have a kImage pass and is null in the others.
struct TwoAreaPlan {
    enum Kind { kPrivate, kPublic, kImage, kSecure } pass[2];
    const std::string* image;
};

TwoAreaPlan planFor(const COnStart_A& s) {
    const TParameterData& p = ParameterData;
    switch (s.TargetMode) {
    case 4: case 10: return {{TwoAreaPlan::kPrivate, TwoAreaPlan::kImage}, &p.FddImage};
    case 21: return {{TwoAreaPlan::kImage, TwoAreaPlan::kPrivate}, &p.CdromImage};
    default:
        // Both the target and the present device mode must be secure; otherwise the plan is an
        // ordinary private and public pair.
        if (IsSecureMode(s.TargetMode) && IsSecureMode(s.DeviceMode))
            return {{TwoAreaPlan::kPublic, TwoAreaPlan::kSecure}, nullptr};
        return {{TwoAreaPlan::kPrivate, TwoAreaPlan::kPublic}, nullptr};
    }
}

int buildTwoAreas(COnStart_A& s) {
    const uint32_t F = s.Slot->FlashCapacity;
    const uint32_t PB = s.Options.PartitionBoundarySectors;
    // What remains between the first area and the hidden one. With F = 1000000, PB = 200000 and
    // 50000 hidden sectors it is 750000, so on a single-area device the private volume covers
    // sectors 200000 to 949999.
    const uint32_t privateLength = F - PB - s.Options.HiddenSectors;
    const bool single = IsModeInGroup(s.DeviceMode, kSingleArea);
    const bool floppyTarget = s.TargetMode == 4 || s.TargetMode == 10;
    // A floppy target accepts a device in mode 3 or 0xFF, or one already in the target mode.
    if (floppyTarget && s.DeviceMode != 3 && s.DeviceMode != 0xFF && s.DeviceMode != s.TargetMode)
        return s.FailWith(3002, 16);
    const TwoAreaPlan plan = planFor(s);
    for (int k = 0; k < 2; ++k) {
        const uint8_t letter = s.Slot->DriveLetters[single ? 0 : k];
        // Done before each pass because the image pass loads no settings of its own.
        EmptyLunSettings(s);
        int r = 0;
        switch (plan.pass[k]) {
        case TwoAreaPlan::kPrivate:
            FillLunSettings(s, LunSettings::kPrivate);
            // A single-area device shows everything under one letter, so the private volume begins
            // behind the first area. Otherwise it has a letter of its own and begins at 0.
            r = writeAreaContent(s, letter, single ? PB : 0, privateLength);
            break;
        case TwoAreaPlan::kPublic:
            FillLunSettings(s, LunSettings::kPublic);
            r = writeAreaContent(s, letter, 0, PB);
            break;
        case TwoAreaPlan::kImage:
            r = writeImageArea(s, *plan.image, letter, 0, PB);
            break;
        case TwoAreaPlan::kSecure:
            // This pass does not use the letter chosen above: writeSecureArea works on the first
            // drive letter from sector 0.
            r = writeSecureArea(s, privateLength);
            break;
        }
        if (r != 0) return r;
    }
    return 0;
}

// CD-ROM and hard-disk images side by side in the first area, the private volume behind them.
int buildImagePair(COnStart_A& s) {
    if (s.DeviceMode != 3 && s.DeviceMode != 0xFF) return s.FailWith(3002, 21);
    const uint8_t letter = s.Slot->DriveLetters[0];
    const char drive = static_cast<char>(letter);
    const uint32_t PB = s.Options.PartitionBoundarySectors;
    // The sectors go in without toBlocks, which would leave them unchanged in this mode. The
    // second image gets PB - PB / 2, so an odd boundary loses nothing: 101 splits into 50 and 51.
    int r = DevWriteFile2RM(ParameterData.CdromImage.c_str(), drive, 0, PB / 2, 0, kAreaPlain, media(s));
    if (r != 0) return s.FailWith(3141, r);
    r = DevWriteFile2RM(ParameterData.HddImage.c_str(), drive, PB / 2, PB - PB / 2, 0, kAreaPlain, media(s));
    if (r != 0) return s.FailWith(3153, r);
    FillLunSettings(s, LunSettings::kPrivate);
    // Calls the folder copy directly, so an image named in the LUN settings plays no part here.
    return s.CopySourceFolder(letter, PB, s.Slot->FlashCapacity - PB - s.Options.HiddenSectors);
}

}  // namespace

int COnStart_A::TestBuildDeviceDrive() {
    plat::debugOut("** COnStart_A::TestBuildDeviceDrive");
    Slot->TestItem = TEST_ITEM_FORMAT;
    if (int r = writeHiddenArea(*this)) return r;
    if (IsModeInGroup(TargetMode, kSingleArea)) {
        FillLunSettings(*this, LunSettings::kPublic);
        return writeAreaContent(*this, Slot->DriveLetters[0], 0, Slot->FlashCapacity - Options.HiddenSectors);
    }
    if (IsModeInGroup(TargetMode, kFloppyAndDisk | kTwoDisks) || TargetMode == 21) return buildTwoAreas(*this);
    if (IsImagePairMode(TargetMode)) return buildImagePair(*this);
    // Reached by a target mode that belongs to none of the groups above; the hidden area has been
    // handled by then.
    return FailWith(3022, 32);
}

int COnStart_A::CopySourceFolder(uint8_t letter, uint32_t start, uint32_t length) {
    // Returns before anything is written and sets no error code here.
    if (length == 0) return 1;
    const TFormatOptions options{0, 0, static_cast<uint8_t>(LunFileSystem == 2), static_cast<uint32_t>(ClusterSize),
                                 static_cast<uint32_t>(MbrOption), static_cast<uint32_t>(ActivatePartition),
                                 static_cast<uint32_t>(BsVolumeLabel)};
    uint8_t fatType = 0;
    const char drive = static_cast<char>(letter);
    int r = buildTable(drive, toBlocks(*this, start), toBlocks(*this, length), kPartitionType, LunVolumeLabel.c_str(),
                       &fatType, options, media(*this));
    if (r != 0) return FailWith(3130, r);

    std::string folder = LunFolder.substr(0, kFolderLimit);
    // Without a folder the freshly formatted, empty volume is the finished result.
    if (folder.empty()) return 0;
    // A colon or backslash as the second character marks a full path, such as C:\data or
    // \\host\share. Anything else is put behind the current directory, even a path with one
    // leading backslash.
    if (folder.size() < 2 || (folder[1] != ':' && folder[1] != '\\')) {
        std::string current = std::filesystem::current_path().string();
        if (current.empty() || (current.back() != '\\' && current.back() != '/')) current += '\\';
        folder = current + folder;
        // A path the copy cannot take fails the drive with the copy's error, not without one.
        if (folder.size() > kFolderPathLimit) return FailWith(3158, -256);
    }
    plat::debugOut("CLowLevelCopy::MyCopyFiles, drive=%c offset=%u Path=%s", drive, Media.FormattedVolumeStart,
                   folder.c_str());
    DriveDisk disk(drive, 0, kAreaPlain);
    TwiceReadDisk checked(disk);
    CLowLevelCopy copier;
    // Must follow buildTable, as the copy starts at the volume position held in Media. The disk is
    // wrapped in TwiceReadDisk for the whole copy.
    r = copier.MyCopyFiles(checked, Media.FormattedVolumeStart, folder.c_str());
    return r != 0 ? FailWith(3158, r) : 0;
}
