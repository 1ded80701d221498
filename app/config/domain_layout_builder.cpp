// The domain layout of the second sequencer, built from the mode, the hidden size, the partition
// boundary and the CD-ROM size of a read.
#include <algorithm>

#include "app/config/parameter_keys.h"
#include "app/config/parameter_reader.h"
#include "app/config/parse_number.h"
#include "app/config/small_helpers.h"

namespace {

constexpr int32_t RestOfDeviceMB = 999999999;
constexpr uint32_t SectorsPerMB = 2048;
constexpr int32_t MaxHiddenKB = 30720;
constexpr uint32_t MinHiddenSectors = 32;

// Only the first count entries of kinds and ids are copied into a layout; the 0 and 0xFF behind
// them are padding.
struct ModeShape {
    uint8_t mode;
    uint8_t count;
    uint8_t kinds[3];
    uint8_t ids[3];
};

constexpr ModeShape Shapes[] = {
    {3, 2, {1, 2, 0}, {5, 6, 0xFF}},  {7, 3, {1, 2, 2}, {5, 6, 6}},    {8, 2, {1, 2, 0}, {5, 6, 0xFF}},
    {21, 3, {1, 2, 3}, {5, 6, 10}}, {25, 3, {1, 2, 3}, {5, 6, 10}},
};

// A file name without a folder is looked for in the working folder; a host path ("/...") is
// anchored already.
std::string fileName(const std::string& path) {
    bool anchored = path.starts_with("\\") || path.starts_with(".\\") || path.starts_with("/") ||
                    (path.size() > 1 && path[1] == ':');
    return anchored ? path : ".\\" + path;
}

int boundarySectors(const TParameterStrings& s, uint32_t& sectors) {
    int32_t mb = 0;
    if (ParseNumber(s.PartitionBoundaryMB, &mb)) return 14;
    // The rest-of-device value passes through unmultiplied so that fillDomains can recognise it.
    // It is odd, so no product with 2048 can equal it; 512 MB becomes 1048576 sectors.
    sectors = mb == RestOfDeviceMB ? static_cast<uint32_t>(mb) : static_cast<uint32_t>(mb) * SectorsPerMB;
    sectors = std::max(sectors, SectorsPerMB);
    return 0;
}

// A nonzero "CDROM Size" key decides the size. Without one, flag selects between storing 0 sectors
// and measuring the image file; convertLayout passes 0 and so measures.
int cdromSectors(const std::string& file, uint8_t mode, uint8_t flag, const TParameterStrings& s,
                 uint32_t& sectors) {
    int64_t mb = ReadKeyNumber(file, "Configuration", "CDROM Size", 0);
    if (mb < 0 || (mode == 21 && mb >= 0x7FFFFFFF)) return 47;
    if (mb != 0) {
        // Compared in 64 bits before narrowing: 2097151 MB still fits, 2097152 MB would be exactly
        // 2^32 sectors.
        if (mb * SectorsPerMB > UINT32_MAX) return 47;
        sectors = static_cast<uint32_t>(mb * SectorsPerMB);
        return 0;
    }
    if (flag) {
        sectors = 0;
        // The default of 1 keeps a text that is no number from passing as zero.
        return StrToIntDefault(s.CdromSize, 1) == 0 ? 0 : 1;
    }
    uint64_t imageSectors = 0;
    if (ImageSizeToSectors(s.CdromImage.c_str(), &imageSectors) || imageSectors == 0 || imageSectors > UINT32_MAX)
        return 47;
    sectors = static_cast<uint32_t>(imageSectors);
    return 0;
}

int fillDomains(const std::string& file, uint8_t flag, const TParameterStrings& s, TDomainLayout& l) {
    const ModeShape* shape = std::ranges::find(Shapes, l.Mode, &ModeShape::mode);
    if (shape == std::end(Shapes)) return 13;
    l.DomainCount = shape->count;
    std::copy(shape->kinds, shape->kinds + shape->count, l.DomainKinds);
    std::copy(shape->ids, shape->ids + shape->count, l.DomainIds);
    l.DomainSectors[1] = 0;
    if (l.Mode == 7 || l.Mode == 8) {
        uint32_t boundary = 0;
        if (int r = boundarySectors(s, boundary)) return r;
        bool rest = boundary == static_cast<uint32_t>(RestOfDeviceMB);
        if (l.Mode == 7) {
            // For the rest of the device, domain 1 gets 2048 sectors and domain 2 gets 0; with a
            // 512 MB boundary, domain 1 gets 0 and domain 2 gets 1048576.
            l.DomainSectors[1] = rest ? SectorsPerMB : 0;
            l.DomainSectors[2] = rest ? 0 : boundary;
        } else {
            l.DomainSectors[2] = boundary;
        }
    } else if (l.Mode == 21 || l.Mode == 25) {
        return cdromSectors(file, l.Mode, flag, s, l.DomainSectors[2]);
    }
    return 0;
}

}  // namespace

int BuildDomainLayout(const std::string& path, TDomainLayout* layout, uint8_t flag, const TParameterStrings& s) {
    if (!layout) return 1;
    layout->Init();
    // Built aside and copied last, so a refusal leaves the caller's layout as Init made it.
    TDomainLayout local;
    std::string file = fileName(path);

    int32_t mode = 0, hiddenKB = 0;
    if (ParseNumber(s.Mode, &mode)) return 13;
    if (mode < 0 || mode > 255) return 13;
    local.Mode = static_cast<uint8_t>(mode);
    // The unsigned compare also refuses negative sizes, as -1 becomes 4294967295.
    if (ParseNumber(s.HiddenSizeKB, &hiddenKB) || static_cast<uint32_t>(hiddenKB) > MaxHiddenKB) return 25;
    // Two sectors to the KB, with a floor of 32: 10 KB gives 20 and is raised, 30720 KB gives
    // 61440.
    local.DomainSectors[0] = std::max(static_cast<uint32_t>(hiddenKB) * 2, MinHiddenSectors);

    if (int r = fillDomains(file, flag, s, local)) return r;
    *layout = local;
    return 0;
}
