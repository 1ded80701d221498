/*
 * Compares sector ranges of an image file with the same sectors of a drive, and picks the volume
 * label out of a root directory. Both range compares share one path: compareRegion checks the
 * arguments and cuts the range into pieces, and comparePiece reads image, then drive, and judges
 * the bytes. Callers lend the two buffers, which are overwritten. The first failure ends the run.
 */
#include <cstring>

#include "media/image_compare.h"
#include "platform/sys/debug.h"

namespace {

constexpr uint32_t kPieceSectors = 64;
constexpr uint32_t kPieceBytes = kPieceSectors * SectorDisk::kSectorBytes;

// Drive reads as the aligned sector read gives them: refused unless lba and count are whole
// blocks of `unit` sectors.
int readDrive(SectorDisk& disk, uint32_t lba, uint32_t count, uint8_t* buffer, uint32_t unit) {
    // With a unit of 8, a count of 22 is refused, so the last short piece of a range must be whole
    // units too.
    if (unit == 0 || lba % unit != 0 || count % unit != 0) return 1;
    return disk.read(lba, count, buffer);
}

// The return value for each step that can fail. Full pieces and the short last one get separate
// sets, so a code also tells which kind of piece failed.
struct Codes {
    int seek, read, drive, differs, differsLate;
};

// One piece of a region compare: the image's sectors and the drive's, each buffer prefilled so
// that a read which delivers less never compares equal by accident.
enum class PieceKind { kRaw, kRootEntries };

int comparePiece(const HostImageFile* image, SectorDisk& disk, uint32_t sector, uint32_t sectors, uint8_t* imageBuffer,
                 uint8_t* driveBuffer, uint32_t unit, PieceKind kind, const Codes& codes, uint16_t* error) {
    const uint32_t bytes = sectors * SectorDisk::kSectorBytes;
    std::memset(imageBuffer, 0, bytes);
    std::memset(driveBuffer, 0xFF, bytes);
    uint32_t got = 0;
    const HostImageFile::Read read =
        image->readAt(imageBuffer, bytes, uint64_t(sector) * SectorDisk::kSectorBytes, &got);
    if (read == HostImageFile::kFailed) {
        *error = kErrReadImage;
        return codes.seek;
    }
    // A raw image may end inside a piece: the missing part stays zero, and the drive must hold
    // zeros there. Root entries need the whole piece.
    if (got == 0 || (kind == PieceKind::kRootEntries && got != bytes)) {
        *error = kErrReadImage;
        return codes.read;
    }
    if (readDrive(disk, sector, sectors, driveBuffer, unit) != 0) {
        *error = kErrFlashRead;
        return codes.drive;
    }
    if (kind == PieceKind::kRaw) {
        // Only a piece starting at sector 0 has the disk signature at offsets 440-443; elsewhere
        // those offsets are ordinary data and count.
        const bool bootPiece = sector == 0;
        const uint32_t at = bootPiece ? myBootSectormemcmp(imageBuffer, driveBuffer, bytes)
                                      : CompareBytes(imageBuffer, driveBuffer, bytes);
        if (at == 0) return 0;
        *error = kErrCompareImage;
        return codes.differs;
    }
    // Bytes 0-17 and 20-31 of an entry are compared separately, which steps over the date and lets
    // each part report its own code.
    for (uint32_t entry = 0; entry < bytes; entry += 32) {
        if (CompareBytes(imageBuffer + entry, driveBuffer + entry, 18) != 0) {
            *error = kErrCompareImage;
            return codes.differs;
        }
        if (CompareBytes(imageBuffer + entry + 20, driveBuffer + entry + 20, 12) != 0) {
            *error = kErrCompareImage;
            return codes.differsLate;
        }
    }
    return 0;
}

int compareRegion(const HostImageFile* image, SectorDisk& disk, uint32_t first, uint32_t count, uint8_t* imageBuffer,
                  uint8_t* driveBuffer, uint32_t bufferSize, uint32_t unit, uint16_t* error, PieceKind kind,
                  const Codes& full, const Codes& last) {
    // An empty range is equal before anything is checked, even with null arguments.
    if (count == 0) return 0;
    if (error == nullptr) return 1;
    // The buffers must hold a full 64-sector piece even when the range is shorter.
    if (image == nullptr || !image->isOpen() || imageBuffer == nullptr || driveBuffer == nullptr ||
        bufferSize < kPieceBytes) {
        *error = kErrSoftware;
        return 1;
    }
    uint32_t sector = first;
    const uint32_t end = first + count;
    // A count of 150 gives two pieces of 64 with the full codes and one of 22 with the last codes.
    // The sum first + count must not wrap around 32 bits.
    for (; end - sector >= kPieceSectors; sector += kPieceSectors) {
        if (int r = comparePiece(image, disk, sector, kPieceSectors, imageBuffer, driveBuffer, unit, kind, full, error))
            return r;
    }
    if (sector == end) return 0;
    return comparePiece(image, disk, sector, end - sector, imageBuffer, driveBuffer, unit, kind, last, error);
}

}  // namespace

uint32_t CompareBytes(const uint8_t* a, const uint8_t* b, uint32_t length) {
    // memcmp tells equality but not the position, so the loop runs only once a difference is
    // known.
    if (std::memcmp(a, b, length) == 0) return 0;
    for (uint32_t i = 0; i < length; ++i)
        if (a[i] != b[i]) return i + 1;
    return 0;
}

uint32_t myBootSectormemcmp(const uint8_t* a, const uint8_t* b, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        if (i >= 440 && i <= 443) continue;
        if (plat::debugEnabled()) plat::debugOut("myBootSecotormemcmp address i = %u", i);
        if (a[i] != b[i]) return i + 1;
    }
    return 0;
}

int compareDevImageFile(const HostImageFile* image, SectorDisk& disk, uint32_t first, uint32_t count,
                        uint8_t* imageBuffer, uint8_t* driveBuffer, uint32_t bufferSize, uint32_t unit,
                        uint16_t* error) {
    return compareRegion(image, disk, first, count, imageBuffer, driveBuffer, bufferSize, unit, error, PieceKind::kRaw,
                         {3, 4, 5, 6, 6}, {7, 8, 9, 10, 10});
}

int compareRootDirEntries(const HostImageFile* image, SectorDisk& disk, uint32_t first, uint32_t count,
                          uint8_t* imageBuffer, uint8_t* driveBuffer, uint32_t bufferSize, uint32_t unit,
                          uint16_t* error) {
    // An oversized range is refused with 240, but a null error pointer turns that into 1, as in
    // compareRegion.
    if (count > 128) {
        if (error) *error = kErrSoftware;
        return error ? 240 : 1;
    }
    return compareRegion(image, disk, first, count, imageBuffer, driveBuffer, bufferSize, unit, error,
                         PieceKind::kRootEntries, {3, 4, 5, 6, 7}, {8, 9, 10, 11, 12});
}

int GetRootDirVolumeLabel(const uint8_t* entries, char* label) {
    if (entries == nullptr || label == nullptr) return 1;
    std::memset(label, 0, 11);
    for (int i = 0; i < 32; ++i) {
        const uint8_t* e = entries + i * 32;
        if (e[0] != 0 && e[0] != 0xE5 && !(e[11] & 0x08)) continue;
        int begin = 0, end = 11;
        while (begin < end && e[begin] == ' ') ++begin;
        while (end > begin && e[end - 1] == ' ') --end;
        // Inner blanks stay: "MY DISK" padded to 11 bytes gives those 7 characters and four zeros.
        // An 11-character name fills label completely, so no terminator follows it.
        std::memcpy(label, e + begin, size_t(end - begin));
        return 0;
    }
    return 2;
}
