// The QC checks of what production wrote: the layout markers of the INFO page, the images, the
// copied folders and the volumes' capacity.
#include <cstdlib>
#include <filesystem>

#include "records/globals.h"
#include "device/byte_order.h"
#include "device/partition_modes.h"
#include "device/protocol.h"
#include "device/standard_commands.h"
#include "engine/sequencer/on_start_a.h"
#include "media/folder_compare.h"
#include "media/image_compare.h"
#include "platform/fs/host_listing.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/volume/volume.h"

namespace {

constexpr size_t kPathLimit = 258;
constexpr size_t kImagePathLimit = 260;

// A folder compare, once more after REQUEST SENSE and 100 ms when it finds a difference, with
// everything read from the drive anew.
template <typename Compare>
bool sameTwice(uint8_t letter, Compare compare) {
    if (compare() == 0) return true;
    // checkContent keeps the FAT between its checks; without this call a misread FAT would serve
    // the second compare too.
    plat::volume::KeptFats::forget(static_cast<char>(letter));
    uint8_t sense[kSenseDataLength];
    NT_RequestSense(letter, sense);
    plat::sleepMs(100);
    return compare() == 0;
}

// "C:\" becomes "C:", and a text of backslashes alone becomes empty, which TestCompareFolder
// refuses.
std::string withoutTrailingBackslashes(std::string text) {
    while (!text.empty() && text.back() == '\\') text.pop_back();
    return text;
}

}  // namespace

int COnStart_A::TestCheckDomain(uint8_t) {
    plat::debugOut("** COnStart_A::TestCheckDomain");
    Slot->TestItem = TEST_ITEM_CHECK_DOMAIN;
    // Must come first: it rounds the hidden size up to whole units and sets PublicSectors, and
    // production stored sizes computed the same way. With a unit of 4096, a setting of 5000
    // sectors is compared as 8192.
    if (ComputePartitionSizes() != 0) return 1;
    using namespace proto::info;
    const uint8_t* info = Slot->InfoBuffer;
    const uint32_t H = Options.HiddenSectors;
    if (H != 0) {
        if (info[kPreformatMarker] != 'T' || info[kPreformatMarker + 1] != 'R') return FailWith(3089, 2);
        if (big32(info + kHiddenSize) != H) return FailWith(3081, 3);
    }
    if (HasFirstAreaMarker(TargetMode) && big32(info + kPublicSize) != PublicSectors) return FailWith(3082, 4);
    // Megabytes to 512-byte sectors, in 64 bits so that a large setting does not overflow. The
    // flash may differ by 4096 sectors, or 2 MB, either way: for 1000 MB, 2043904 to 2052096
    // sectors pass. A target of 0 turns the check off.
    const uint64_t target = uint64_t{ParameterData.PreformatTargetCapacity} * 2048;
    if (target != 0 && std::llabs(static_cast<long long>(Slot->FlashCapacity) - static_cast<long long>(target)) > 4096)
        return FailWith(3090, 5);
    return 0;
}

// checkLun passes kind 0 for a CD-ROM image and 1 for a floppy image, and checkContent passes 2
// for a LUN's image. Only kind 2 takes the RM compare; the others go to the raw one, which is told
// whether the kind is 1.
int CSequencerSlot::TestCompareImage(uint8_t letter, const std::string& path, int kind) {
    Slot->TestItem = TEST_ITEM_COMPARE_IMAGE;
    plat::debugOut("** COnStart_A::TestCompareImage");
    if (kind > 3) return FailWith(3003, 1);
    const std::string image = path.substr(0, kImagePathLimit - 1);
    const char drive = static_cast<char>(letter);
    if (kind == 2) {
        if (compareSourceImageRM(drive, image.c_str(), &Slot->ErrCode) == 0) return 0;
        plat::debugOut("TestCompareImage, compareSourceImageRM, fail");
        return 2;
    }
    return compareSourceImageRaw(drive, image.c_str(), kind == 1, &Slot->ErrCode) != 0 ? 3 : 0;
}

int CSequencerSlot::TestCompareFolder(uint8_t letter, const std::string& folder) {
    Slot->TestItem = TEST_ITEM_COMPARE_FOLDER;
    plat::debugOut("** COnStart_A::TestCompareFolder");
    if (folder.empty()) return 0;
    std::string source = folder;
    // Only the second character decides: "C:\data" and "\\host\data" are used as they stand, while
    // "data" is joined to the current folder, as in "C:\work\data".
    if (source.size() < 2 || (source[1] != ':' && source[1] != '\\')) {
        std::string current = std::filesystem::current_path().string().substr(0, kPathLimit);
        source = withoutTrailingBackslashes(current) + "\\" + folder;
        if (source.size() > kPathLimit) return FailWith(3145, 1);
    }
    source = withoutTrailingBackslashes(source);
    if (source.empty()) return FailWith(3145, 2);
    const std::string drive = std::string(1, static_cast<char>(letter)) + ":";
    // Tested before the compares so that a source folder that cannot be listed gets its own error,
    // 3159, instead of counting as a difference, 3148.
    if (!plat::fs::listFolder(source)) return FailWith(3159, 3);
    plat::sleepMs(10);
    if (!sameTwice(letter, [&] { return CompareFolderContent(source.c_str(), drive.c_str()); }))
        return FailWith(3148, 4);
    // Runs only after the contents agree, and has its own second try. The drive comes first here,
    // the source first in the content compare.
    if (!sameTwice(letter, [&] { return CompareFolderSize(drive.c_str(), source.c_str()); })) return FailWith(3148, 5);
    return 0;
}

int COnStart_A::TestCapacity(uint8_t letter) {
    plat::debugOut("** COnStart_A::TestCapacity");
    Slot->TestItem = TEST_ITEM_TEST_CAPACITY;
    // With an image set for the LUN, the volume checks are skipped; checkContent compares such a
    // LUN with its image instead.
    if (!LunImage.empty()) return 0;
    return CheckVolumes(letter) != 0 ? 1 : 0;
}
