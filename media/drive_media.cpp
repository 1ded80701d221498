// The media routines on a drive letter: the sector-disk routines bound to the drive's sector
// commands.
#include "media/drive_disk.h"
#include "media/compare_support.h"
#include "media/fat_format.h"
#include "media/image_compare.h"
#include "media/image_writers.h"
#include "media/low_level_copy.h"
#include "media/security_disk.h"
#include "platform/fs/fs.h"
#include "platform/sys/debug.h"

// Gives the media routines their drive-letter form: each function builds a disk object for the
// drive on its stack, passes it on with the other arguments and returns the result it gets back.
// The vendor flag and area byte are fixed when the disk is built, so the routines that take a disk
// need no such arguments. Most calls run on DriveDisk, while the image write and the file compare
// can pick SecuritySectorDisk by mode and then check the file's size before they start. No state
// outlives a call.
int buildTable(char drive, uint32_t start, uint32_t size, uint8_t, const char* label, uint8_t* fatType,
               TFormatOptions options, TMediaSlot& slot) {
    plat::debugOut("buildTable: drive=%c offset=%u, size=%u", drive, start, size);
    DriveDisk disk(drive, options.VendorFlag, options.Area);
    // The DriveDisk as first argument selects the SectorDisk overload; the unnamed uint8_t
    // parameter is dropped here.
    int r = buildTable(disk, start, size, label, fatType, options, slot);
    if (r != 0) plat::debugOut("buildTable fail( iResult=%d ): drive=%c offset=%u, size=%u", r, drive, start, size);
    return r;
}

int CLowLevelCopy::MyCopyFiles(char drive, uint32_t volumeStart, const char* path, uint8_t vendorFlag, uint8_t area) {
    // A null path is replaced just for the log, since %s needs a string; the call below still
    // passes the null on.
    plat::debugOut("CLowLevelCopy::MyCopyFiles, drive=%c offset=%u Path=%s", drive, volumeStart, path ? path : "");
    DriveDisk disk(drive, vendorFlag, area);
    return MyCopyFiles(disk, volumeStart, path);
}

uint32_t CLowLevelCopy::GetFreeClusterSector(char drive) {
    DriveDisk disk(drive, 0, 0);
    return GetFreeClusterSector(disk);
}

int DevWriteFile2RM(const char* path, char drive, uint32_t start, uint32_t areaSize, uint8_t vendorFlag, uint8_t area,
                    const TMediaSlot& slot) {
    plat::debugOut("DevWriteFile2RM: Write image file");
    DriveDisk disk(drive, vendorFlag, area);
    // areaSize counts blocks, so it is scaled to bytes: 1000 blocks of 4 sectors of 512 bytes give
    // 2,048,000. The cast comes first so that the product is formed in 64 bits and an area of 4
    // GiB or more does not wrap.
    const uint64_t limit = uint64_t(areaSize) * slot.SectorsPerBlock * SectorDisk::kSectorBytes;
    int r = WriteImageFile(disk, path, start, limit, true);
    if (r == 0) plat::debugOut("DevWriteFile2RM: Write image file End");
    return r;
}

int DevWriteFile2RM(const char* path, char drive, uint8_t writeMode, uint32_t start, uint32_t areaSize,
                    uint8_t vendorFlag, uint8_t area) {
    plat::debugOut("DevWriteFile2RM: Write image file");
    const uint64_t limit = uint64_t(areaSize) * SectorDisk::kSectorBytes;
    int r;
    // Every mode other than 1 goes to the security sectors, where vendorFlag and area play no
    // part.
    if (writeMode == 1) {
        DriveDisk disk(drive, vendorFlag, area);
        r = WriteImageFile(disk, path, start, limit, false);
    } else {
        // Security sectors are numbered in 16 bits: a file that would run past sector 0xFFFF is
        // refused as a failed write before anything is written, instead of wrapping onto sector 0.
        const auto size = plat::fs::fileSize(path);
        SecuritySectorDisk disk(drive);
        // The refusal needs a known size within the limit. A file of unknown or excessive size
        // goes on to WriteImageFile, which gets the same limit and gives its own result.
        r = size && *size <= limit && !SecuritySectorDisk::fileFits(start, *size) ? 5
                                                                                   : WriteImageFile(disk, path, start, limit, false);
    }
    if (r == 0) plat::debugOut("DevWriteFile2RM: Write image file End");
    return r;
}

int DevWriteData2RM(uint8_t fill, char drive, uint32_t start, uint32_t count, uint8_t vendorFlag, uint8_t area) {
    plat::debugOut("DevWriteData2RM: fill data");
    DriveDisk disk(drive, vendorFlag, area);
    int r = WriteFillData(disk, fill, start, count);
    if (r == 0) plat::debugOut("DevWriteData2RM: fill data End");
    return r;
}

int DevWriteFile2CD(const char* path, char drive, uint32_t start, uint8_t vendorFlag, uint8_t area) {
    plat::debugOut("DevWriteFile2CD: Write image file");
    DriveDisk disk(drive, vendorFlag, area);
    int r = WriteCdImage(disk, path, start);
    if (r == 0) plat::debugOut("DevWriteFile2CD: Write image file end");
    return r;
}

int compareSourceImageRaw(char drive, const char* path, int floppy, uint16_t* error) {
    DriveDisk disk(drive, 0, 0);
    return compareSourceImageRaw(disk, path, floppy, error);
}

int compareSourceImageRM(char drive, const char* path, uint16_t* error) {
    DriveDisk disk(drive, 0, 0);
    return compareSourceImageRM(disk, path, error);
}

int compareFileToDevSectors(char drive, const char* path, int readMode, uint32_t start, uint16_t* error) {
    if (readMode == 1) {
        DriveDisk disk(drive, 1, 0);
        return compareFileToDevSectors(disk, path, start, error);
    }
    // A file whose sectors would run past security sector 0xFFFF fails as a drive read before
    // any sector is read.
    const auto size = path ? plat::fs::fileSize(path) : std::nullopt;
    // With a null error there is nowhere to report to, so the check is skipped and the compare
    // routine receives the null itself. A null path leaves size empty and passes through the same
    // way.
    if (error && size && !SecuritySectorDisk::fileFits(start, *size)) return compareFailure(error, kErrFlashRead, 5);
    SecuritySectorDisk disk(drive);
    return compareFileToDevSectors(disk, path, start, error);
}
