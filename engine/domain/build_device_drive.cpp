// The removable domains of a domain drive: each its image, or a fresh FAT volume with its folder
// copied in; in layout mode 8 the domain is split into a private and a public part.
#include "engine/domain/build_device_drive.h"

#include <filesystem>
#include <optional>
#include <string>

#include "engine/domain/on_start.h"
#include "engine/domain/slot_media.h"
#include "engine/sequencer/on_start_a.h"
#include "media/fat_format.h"
#include "media/image_writers.h"
#include "media/low_level_copy.h"
#include "platform/sys/debug.h"
#include "records/globals.h"

namespace {

constexpr uint8_t kVendorTransfer = 1;  // sectors counted from the start of the device
constexpr uint8_t kAreaPlain = 0;
// Only domains with one of these two ids are filled; TestBuildDeviceDrive passes over the others.
constexpr uint8_t kIdRemovable = 6;
constexpr uint8_t kIdRemovableSecond = 4;
constexpr uint32_t kFat32PreferredAbove = 65536;  // sectors
constexpr size_t kFolderPathLimit = 259;
constexpr uint32_t kMaxDomains = 8;

// One area to fill, with the settings that belong to it.
struct Area {
    // In sectors from the start of the device, not of the domain, as kVendorTransfer tells the
    // writers. image and label are references into ParameterData, so an Area must be used while
    // those settings stand.
    uint32_t start;
    uint32_t length;
    const std::string& image;
    const std::string& label;
    uint8_t fileSystem;
    uint8_t areaByte;
};

// The private side takes the second set of settings: SourceImage2, PrivacyVolumeLabel and
// FileSystem2. publicArea takes the first set.
Area privateArea(uint32_t start, uint32_t length, uint8_t areaByte) {
    const TParameterData& p = ParameterData;
    return {start, length, p.SourceImage2, p.PrivacyVolumeLabel, p.FileSystem2, areaByte};
}

Area publicArea(uint32_t start, uint32_t length, uint8_t areaByte) {
    const TParameterData& p = ParameterData;
    return {start, length, p.SourceImage, p.VolumeLabel, p.FileSystem1, areaByte};
}

// A folder whose second character is neither ':' nor '\' lies below the current directory;
// nullopt when the whole path would be too long.
std::optional<std::string> folderPath(const std::string& folder) {
    // "C:\data" and "\\host\share" come back unchanged; a one-character name is too short for the
    // test and is joined to the current directory.
    if (folder.size() >= 2 && (folder[1] == ':' || folder[1] == '\\')) return folder;
    std::string current = std::filesystem::current_path().string();
    // The separator that may be added below is not counted: at most 258 characters pass here, so
    // the joined path has at most 259.
    if (current.size() + folder.size() >= kFolderPathLimit) return std::nullopt;
    // A root such as "C:\" already ends in a separator and must not get a second one.
    if (current.empty() || (current.back() != '\\' && current.back() != '/')) current += '\\';
    return current + folder;
}

// The build of one drive: the volumes it formatted so far and what the last fill left.
class DriveBuild {
public:
    // One object has to serve all domains of a drive, because volumes_ keeps counting from one
    // domain to the next.
    DriveBuild(COnStart& s, uint8_t letter) : s_(s), letter_(letter) {}

    int domain(uint8_t j);

private:
    // The two failure arguments are the step numbers handed to FailWith, so that the same error
    // code still tells which area failed: 3 and 4 for the private part in mode 8, 5 and 6 for the
    // public part, 7 and 8 in other modes.
    int fill(const Area& area, int imageFailure, int formatFailure);
    int folderOf(uint8_t j, const std::string*& folder);
    int copy(const std::string& folder, uint32_t volumeStart, uint8_t areaByte, int pathFailure, int copyFailure);

    COnStart& s_;
    uint8_t letter_;
    // Also the index of the newest volume in PartitionStartOffset; 0 means none has been formatted
    // yet.
    uint32_t volumes_ = 0;
    bool formatted_ = false;  // the last area filled was formatted, not imaged
    // Set by buildTable. Writing an image leaves the value of an earlier format here, so it may be
    // read only while formatted_ is true.
    uint8_t fatType_ = 0;
};

int DriveBuild::fill(const Area& area, int imageFailure, int formatFailure) {
    const char drive = static_cast<char>(letter_);
    formatted_ = false;
    // An image takes precedence over formatting. It returns with formatted_ false, which later
    // keeps a folder from being copied over the image's contents.
    if (!area.image.empty()) {
        const int r = DevWriteFile2RM(area.image.c_str(), drive, area.start, area.length, kVendorTransfer,
                                      area.areaByte, SlotMedia(s_));
        return r != 0 ? s_.FailWith(3154, imageFailure) : 0;
    }
    const TFormatOptions options{kVendorTransfer,
                                 area.areaByte,
                                 static_cast<uint8_t>(PrefersFat32(area.fileSystem, area.length)),
                                 static_cast<uint32_t>(s_.ClusterSize),
                                 static_cast<uint32_t>(s_.MbrOption),
                                 static_cast<uint32_t>(s_.ActivatePartition),
                                 static_cast<uint32_t>(s_.BsVolumeLabel)};
    TMediaSlot& media = SlotMedia(s_);
    if (buildTable(drive, area.start, area.length, 0, area.label.c_str(), &fatType_, options, media) != 0)
        return s_.FailWith(3130, formatFailure);
    // Stored at volumes_ + 1 and counted afterwards, so the first volume takes entry 1 and entry 0
    // is not touched here. A failed format is not counted.
    media.PartitionStartOffset[volumes_ + 1] = media.FormattedVolumeStart;
    ++volumes_;
    formatted_ = true;
    return 0;
}

// Chooses the folder by layout mode and checks that domain j may hold content in that mode. It is
// called even when the area was imaged, so a wrong index or an unknown mode fails the build
// although there may be nothing to copy.
int DriveBuild::folderOf(uint8_t j, const std::string*& folder) {
    const TParameterData& p = ParameterData;
    switch (s_.Layout.Mode) {
    case 3:
        folder = &p.SourceFolder;
        return j == 1 ? 0 : s_.FailWith(3209, 10);
    case 7:
        folder = j == 1 ? &p.PrivacyFolder : &p.SourceFolder;
        return j == 1 || j == 2 ? 0 : s_.FailWith(3209, 11);
    // This is the public part's folder; domain() copies the private part's folder itself.
    case 8:
        folder = &p.SourceFolder;
        return j == 1 ? 0 : s_.FailWith(3209, 12);
    case 21:
    case 25:
        folder = &p.PrivacyFolder;
        return j == 1 ? 0 : s_.FailWith(3209, 13);
    default:
        return s_.FailWith(3022, 14);
    }
}

// Turns the copier's result into an error code of the build: 15, 46 and 47 have their own, and any
// other nonzero result becomes 3158. A path that is too long is reported under pathFailure before
// anything is copied.
int DriveBuild::copy(const std::string& folder, uint32_t volumeStart, uint8_t areaByte, int pathFailure,
                     int copyFailure) {
    const std::optional<std::string> path = folderPath(folder);
    if (!path) return s_.FailWith(3160, pathFailure);
    const int r = CLowLevelCopy().MyCopyFiles(static_cast<char>(letter_), volumeStart, path->c_str(), kVendorTransfer,
                                              areaByte);
    if (r == 0) return 0;
    switch (r) {
    case 15: return s_.FailWith(3161, copyFailure);
    case 46: return s_.FailWith(3162, copyFailure);
    case 47: return s_.FailWith(3163, copyFailure);
    default: return s_.FailWith(3158, copyFailure);
    }
}

// Fills the domain's area or areas first, then checks the FAT type, then copies the folders, since
// a copy needs the volume start that formatting found.
int DriveBuild::domain(uint8_t j) {
    const uint8_t mode = s_.Layout.Mode;
    const uint32_t S = s_.ConfigTable.DomainSizes[j];
    const uint32_t B = s_.ConfigTable.DomainStarts[j];
    // Holds 0 or 1 and serves directly as the area byte. An AesEnable of 0xFF turns it off
    // whatever AesMode says.
    const uint8_t aes = ParameterData.AesMode != 0 && ParameterData.AesEnable != 0xFF;
    uint8_t lastAreaByte = aes;
    uint32_t privateVolume = 0;
    bool privateFormatted = false;
    if (mode != 8) {
        // Domain 1 is private in modes 7, 21 and 25. In mode 7 domain 2 is the public one, and the
        // next line makes it plain whatever the AES setting.
        const bool isPrivate = j == 1 && (mode == 7 || mode == 21 || mode == 25);
        lastAreaByte = mode == 7 && j == 2 ? kAreaPlain : aes;
        if (int r = fill(isPrivate ? privateArea(B, S, lastAreaByte) : publicArea(B, S, lastAreaByte), 7, 8)) return r;
    } else {
        // The public part lies at the end of the domain. With B = 64, S = 1000 and P = 200, the
        // private part covers sectors 64 to 863 and the public part starts at 864. P must not
        // exceed S, as the subtraction is unsigned.
        const uint32_t P = s_.Layout.DomainSectors[2];
        if (int r = fill(privateArea(B, S - P, aes), 3, 4)) return r;
        // Both values must be saved now: the second fill resets formatted_ and may replace the
        // volume start.
        privateFormatted = formatted_;
        privateVolume = s_.Media.FormattedVolumeStart;
        lastAreaByte = kAreaPlain;
        if (int r = fill(publicArea(B + S - P, P, kAreaPlain), 5, 6)) return r;
    }
    // Looks at the last area filled, which in mode 8 is the public part.
    if (formatted_ && fatType_ != 12 && fatType_ != 16 && fatType_ != 32) return s_.FailWith(3130, 9);

    const std::string* folder = nullptr;
    if (int r = folderOf(j, folder)) return r;
    // Entry volumes_ is the one the last fill wrote, so the folder goes into the volume just
    // formatted, with the same area byte.
    if (!folder->empty() && formatted_)
        if (int r = copy(*folder, s_.Media.PartitionStartOffset[volumes_], lastAreaByte, 15, 16)) return r;
    // Uses the saved start, because the newest entry now may be the public volume. If the private
    // part was imaged, its folder is skipped.
    if (mode == 8 && privateFormatted && !ParameterData.PrivacyFolder.empty())
        return copy(ParameterData.PrivacyFolder, privateVolume, aes, 17, 18);
    return 0;
}

}  // namespace

bool PrefersFat32(uint8_t fileSystem, uint32_t sectors) { return fileSystem == 2 && sectors > kFat32PreferredAbove; }

int COnStart::TestBuildDeviceDrive(uint8_t letter) {
    plat::debugOut("** COnStart::TestBuildDeviceDrive");
    Slot->TestItem = TEST_ITEM_FORMAT;
    DriveBuild build(*this, letter);
    bool processed = false;
    // Domains past the eighth are not looked at.
    const uint32_t count = Layout.DomainCount < kMaxDomains ? Layout.DomainCount : kMaxDomains;
    for (uint8_t j = 0; j < count; ++j) {
        const uint8_t id = Layout.DomainIds[j];
        if (id != kIdRemovable && id != kIdRemovableSecond) continue;
        uint8_t index = 0;
        if (FindDomain(0, id, &index) != 0) return FailWith(3088, 2);
        processed = true;
        if (int r = build.domain(j)) return r;
    }
    // A layout without a removable domain is a failure, not an empty success.
    return processed ? 0 : FailWith(3088, 19);
}
