#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/volume/volume.h"

namespace plat::volume {

namespace {

uint32_t u16At(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t u32At(const uint8_t* p) {
    return u16At(p) | u16At(p + 2) << 16;
}

bool looksLikeBootSector(const uint8_t* s) {
    return s[510] == 0x55 && s[511] == 0xAA && (s[0] == 0xEB || s[0] == 0xE9) && u16At(s + 11) != 0 && s[13] != 0 &&
           s[16] != 0;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string utf8Of(const std::u16string& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        appendUtf8(out, u);
    }
    return out;
}

std::string trimmedRight(const uint8_t* p, size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string lowered(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The 8.3 name; with the case bits of byte 12 (base 0x08, extension 0x10 in lower case) as
// Windows shows it.
std::string shortNameText(const uint8_t* e, bool withCase) {
    std::string base = trimmedRight(e, 8);
    if (!base.empty() && uint8_t(base[0]) == 0x05) base[0] = char(0xE5);
    std::string ext = trimmedRight(e + 8, 3);
    if (withCase && (e[12] & 0x08)) base = lowered(base);
    if (withCase && (e[12] & 0x10)) ext = lowered(ext);
    return ext.empty() ? base : base + "." + ext;
}

// The entries of a directory's bytes: long names gathered from the long-name entries that
// precede each short entry (and whose checksum matches it).
std::vector<DirectoryEntry> parseEntries(const std::vector<uint8_t>& bytes, std::string* label) {
    static constexpr int kChars[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    std::vector<DirectoryEntry> entries;
    std::u16string longName;
    int expectedChecksum = -1;
    for (size_t at = 0; at + 32 <= bytes.size(); at += 32) {
        const uint8_t* e = &bytes[at];
        if (e[0] == 0) break;
        if (e[0] == 0xE5) {
            longName.clear();
            continue;
        }
        if (e[11] == 0x0F) {
            if (e[0] & 0x40) longName.clear();
            std::u16string part;
            for (int k = 0; k < 13; ++k) {
                char16_t u = char16_t(u16At(e + kChars[k]));
                if (u == 0 || u == 0xFFFF) break;
                part += u;
            }
            longName = part + longName;
            expectedChecksum = e[13];
            continue;
        }
        if (e[11] & 0x08) {
            if (label && label->empty() && !(e[11] & 0x10)) *label = trimmedRight(e, 11);
            longName.clear();
            continue;
        }
        uint8_t sum = 0;
        for (int i = 0; i < 11; ++i) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + e[i]);
        DirectoryEntry entry;
        entry.shortName = shortNameText(e, false);
        entry.name = !longName.empty() && sum == expectedChecksum ? utf8Of(longName) : shortNameText(e, true);
        entry.attributes = e[11];
        entry.size = u32At(e + 28);
        entry.firstCluster = u16At(e + 26) | (u16At(e + 20) << 16);
        longName.clear();
        if (entry.shortName == "." || entry.shortName == "..") continue;
        entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace

std::unique_ptr<FatView> FatView::open(std::shared_ptr<SectorSource> source) {
    if (!source) return nullptr;
    std::unique_ptr<FatView> view(new FatView);
    view->source_ = std::move(source);
    uint8_t first[512];
    if (!view->source_->read(0, 1, first)) return nullptr;
    if (view->load(0)) return view;
    if (first[510] != 0x55 || first[511] != 0xAA) return nullptr;
    const uint32_t partitionStart = u32At(first + 446 + 8);
    if (first[446 + 4] == 0 || partitionStart == 0 || !view->load(partitionStart)) return nullptr;
    return view;
}

bool FatView::load(uint64_t volumeStart) {
    uint8_t boot[512];
    if (!source_->read(volumeStart, 1, boot) || !looksLikeBootSector(boot)) return false;
    const uint32_t bytesPerSector = u16At(boot + 11);
    if (bytesPerSector % 512 != 0) return false;
    const uint32_t scale = bytesPerSector / 512;
    const uint32_t reserved = u16At(boot + 14);
    const uint32_t fats = boot[16];
    const uint32_t rootEntries = u16At(boot + 17);
    const uint64_t total = u16At(boot + 19) ? u16At(boot + 19) : u32At(boot + 32);
    const uint32_t fatSize = u16At(boot + 22) ? u16At(boot + 22) : u32At(boot + 36);
    const uint32_t rootSectors = (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
    const uint64_t meta = reserved + uint64_t(fats) * fatSize + rootSectors;
    if (fatSize == 0 || meta >= total) return false;

    info_ = {};
    info_.bytesPerSector = bytesPerSector;
    info_.sectorsPerCluster = boot[13];
    info_.totalClusters = (total - meta) / boot[13];
    info_.fatBits = info_.totalClusters < 4085 ? 12 : info_.totalClusters < 65525 ? 16 : 32;
    info_.fileSystem = info_.fatBits == 32 ? "FAT32" : "FAT";
    info_.serial = u32At(boot + (info_.fatBits == 32 ? 67 : 39));

    volumeStart_ = volumeStart;
    fatStart_ = volumeStart + uint64_t(reserved) * scale;
    rootStart_ = fatStart_ + uint64_t(fats) * fatSize * scale;
    rootSectors_ = rootSectors * scale;
    dataStart_ = rootStart_ + rootSectors_;
    rootCluster_ = info_.fatBits == 32 ? u32At(boot + 44) : 0;

    const uint64_t fatBytesNeeded = (info_.totalClusters + 2) * info_.fatBits / 8 + 2;
    const uint32_t fatSectorsToRead = uint32_t((fatBytesNeeded + 511) / 512);
    if (fatSectorsToRead > uint64_t(fatSize) * scale) return false;
    fat_.assign(size_t(fatSectorsToRead) * 512, 0);
    if (!source_->read(fatStart_, fatSectorsToRead, fat_.data())) return false;

    for (uint32_t c = 2; c < info_.totalClusters + 2; ++c)
        if (nextCluster(c) == 0) ++info_.freeClusters;
    if (auto root = directoryBytes(rootCluster_)) parseEntries(*root, &info_.label);
    return true;
}

uint32_t FatView::nextCluster(uint32_t cluster) const {
    if (info_.fatBits == 12) {
        const size_t at = cluster + cluster / 2;
        const uint32_t pair = u16At(&fat_[at]);
        return cluster & 1 ? pair >> 4 : pair & 0xFFF;
    }
    if (info_.fatBits == 16) return u16At(&fat_[size_t(cluster) * 2]);
    return u32At(&fat_[size_t(cluster) * 4]) & 0x0FFFFFFF;
}

bool FatView::isEndOfChain(uint32_t value) const {
    const uint32_t bad = info_.fatBits == 12 ? 0xFF7 : info_.fatBits == 16 ? 0xFFF7 : 0x0FFFFFF7;
    return value < 2 || value >= bad || value >= info_.totalClusters + 2;
}

bool FatView::readCluster(uint32_t cluster, uint8_t* buffer) {
    const uint32_t clusterSectors = info_.sectorsPerCluster * (info_.bytesPerSector / 512);
    return source_->read(dataStart_ + uint64_t(cluster - 2) * clusterSectors, clusterSectors, buffer);
}

std::optional<std::vector<uint8_t>> FatView::readChain(uint32_t first, uint64_t limit) {
    std::vector<uint8_t> bytes;
    const size_t clusterBytes = size_t(info_.sectorsPerCluster) * info_.bytesPerSector;
    uint64_t steps = 0;
    for (uint32_t c = first; !isEndOfChain(c) && bytes.size() < limit; c = nextCluster(c)) {
        if (++steps > info_.totalClusters) return std::nullopt;  // a loop in the chain
        bytes.resize(bytes.size() + clusterBytes);
        if (!readCluster(c, bytes.data() + bytes.size() - clusterBytes)) return std::nullopt;
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> FatView::directoryBytes(uint32_t firstCluster) {
    if (firstCluster != 0) return readChain(firstCluster, UINT64_MAX);
    std::vector<uint8_t> bytes(size_t(rootSectors_) * 512);
    if (!source_->read(rootStart_, rootSectors_, bytes.data())) return std::nullopt;
    return bytes;
}

std::optional<DirectoryEntry> FatView::find(const std::string& path) {
    DirectoryEntry current;
    current.attributes = 0x10;
    current.firstCluster = rootCluster_;
    for (const std::string& part : components(path)) {
        if (!current.isDirectory()) return std::nullopt;
        auto bytes = directoryBytes(current.firstCluster);
        if (!bytes) return std::nullopt;
        bool found = false;
        for (const DirectoryEntry& e : parseEntries(*bytes, nullptr)) {
            if (lowered(e.name) == lowered(part) || lowered(e.shortName) == lowered(part)) {
                current = e;
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    return current;
}

std::optional<std::vector<DirectoryEntry>> FatView::list(const std::string& path) {
    auto folder = find(path);
    if (!folder || !folder->isDirectory()) return std::nullopt;
    // ".." of a folder in the root points to cluster 0 on every FAT type.
    auto bytes = directoryBytes(folder->firstCluster == 0 ? rootCluster_ : folder->firstCluster);
    if (!bytes) return std::nullopt;
    return parseEntries(*bytes, nullptr);
}

std::optional<std::vector<uint8_t>> FatView::readFile(const std::string& path) {
    auto file = find(path);
    if (!file || file->isDirectory()) return std::nullopt;
    if (file->size == 0) return std::vector<uint8_t>();
    auto bytes = readChain(file->firstCluster, file->size);
    if (!bytes || bytes->size() < file->size) return std::nullopt;
    bytes->resize(size_t(file->size));
    return bytes;
}

std::unique_ptr<FatFile> FatView::openFile(const std::string& path) {
    auto file = find(path);
    if (!file || file->isDirectory()) return nullptr;
    return std::unique_ptr<FatFile>(new FatFile(*this, file->firstCluster, file->size));
}

FatFile::FatFile(FatView& view, uint32_t firstCluster, uint64_t size)
    : view_(view),
      cluster_(firstCluster),
      size_(size),
      clusterData_(size_t(view.info_.sectorsPerCluster) * view.info_.bytesPerSector) {}

uint32_t FatFile::read(uint8_t* buffer, uint32_t bytes) {
    uint32_t done = 0;
    const size_t clusterBytes = clusterData_.size();
    while (done < bytes && position_ < size_) {
        const size_t inCluster = size_t(position_ % clusterBytes);
        if (inCluster == 0 && position_ != 0) {
            cluster_ = view_.nextCluster(cluster_);
            loaded_ = false;
        }
        if (!loaded_) {
            if (view_.isEndOfChain(cluster_) || !view_.readCluster(cluster_, clusterData_.data())) break;
            loaded_ = true;
        }
        const uint64_t left = std::min<uint64_t>(size_ - position_, clusterBytes - inCluster);
        const uint32_t take = uint32_t(std::min<uint64_t>(left, bytes - done));
        std::memcpy(buffer + done, clusterData_.data() + inCluster, take);
        done += take;
        position_ += take;
    }
    return done;
}

}  // namespace plat::volume
