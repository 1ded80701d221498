/*
 * Moves sectors to and from the device, one 12-byte command per transfer. The entry points
 * describe a request as a Transfer, which is checked against the size limit, turned into a CDB and
 * sent either with a retry policy on an open handle or once through the drive letter. The chunked
 * functions split long requests into such transfers, and WriteVerify writes, reads back and
 * compares.
 */
#include "device/sector_io.h"

#include <algorithm>
#include <cstring>

#include "device/command_send.h"
#include "device/protocol.h"
#include "platform/sys/debug.h"

namespace {

constexpr RetryPolicy kTransferRetries{10, 100, false};
constexpr RetryPolicy kSingleTry{0, 0, false};

// lba and count are in the command's own unit, while sectors sizes the data. The two counts agree
// for plain sector transfers and differ for block ones: 4 blocks of 8 sectors give count 4 and
// sectors 32.
struct Transfer {
    uint32_t lba;        // as the command carries it
    uint32_t count;      // as the command carries it
    uint64_t sectors;    // 512-byte sectors moved
    bool isRead;
    bool vendor;
    uint8_t area;

    // The narrowing relies on the sector limit having been checked before this is called.
    uint32_t bytes() const { return static_cast<uint32_t>(sectors * kSectorSize); }
    int direction() const { return isRead ? kDataIn : kDataOut; }
};

Transfer sectorTransfer(uint32_t lba, uint32_t count, bool isRead, int vendor, uint8_t area) {
    return {lba, count, count, isRead, vendor != 0, area};
}

// The address fills bytes 2 to 5 and the count bytes 7 and 8, leaving bytes 6 and 9 free for the
// markers. The area byte travels only in the vendor form; the standard form drops it.
Cdb transferCdb(const Transfer& t) {
    Cdb cdb(kCdb12);
    cdb.big32(2, t.lba).big16(7, static_cast<uint16_t>(t.count));
    if (t.vendor)
        return cdb.set(0, proto::kOpVendor)
            .set(1, t.isRead ? proto::kSubVendorRead : proto::kSubVendorWrite)
            .set(9, proto::kVendorTransferTag)
            .set(10, t.isRead ? proto::kVendorReadTag : proto::kVendorWriteTag)
            .set(proto::kAreaByteOffset, t.area);
    return cdb.set(0, t.isRead ? proto::kOpRead10 : proto::kOpWrite10)
        .set(proto::kMarkerFirstOffset, proto::kMarkerFirst)
        .set(proto::kMarkerSecondOffset, proto::kMarkerSecond);
}

bool refused(const void* buffer, const Transfer& t) {
    return buffer == nullptr || t.sectors > kMaxSectorsPerCommand;
}

// Does no checking itself, so callers must have tested the buffer, the size and the handle.
int sendRetried(const DeviceHandle& handle, const Transfer& t, void* buffer, RetryPolicy policy) {
    return SendWithRetries(handle, transferCdb(t), static_cast<uint8_t>(t.direction()), t.bytes(),
                           buffer, kDefaultTimeoutSeconds, policy);
}

// Single try through the letter; a read zeroes what it will fill first.
int sendOnce(uint8_t letter, const Transfer& t, void* buffer) {
    // Must precede the memset, which would otherwise write through a null pointer or clear an
    // unchecked length.
    if (refused(buffer, t)) return kResultRefused;
    if (t.isRead) std::memset(buffer, 0, t.bytes());
    return SendToLetter(letter, transferCdb(t), t.direction(), t.bytes(), buffer);
}

Transfer blockTransfer(uint32_t lba, uint32_t count, uint32_t unit, bool isRead, int vendor,
                       uint8_t area) {
    // Widening before the multiplication keeps an oversized request visible to the limit check:
    // 0x10000 blocks of 0x10000 sectors would wrap to 0 in 32 bits.
    return {lba, count, static_cast<uint64_t>(count) * unit, isRead, vendor != 0, area};
}

int sendAligned(uint8_t letter, uint32_t lba, uint32_t count, void* buffer, uint32_t unit,
                bool isRead, int vendor, uint8_t area) {
    // Testing unit for zero first protects the divisions. With unit 8, lba 64 and count 32 go out
    // as 8 and 4 and still move 32 sectors; lba 60 is refused.
    if (unit == 0 || lba % unit != 0 || count % unit != 0) return kResultRefused;
    Transfer t{lba / unit, count / unit, count, isRead, vendor != 0, area};
    return sendOnce(letter, t, buffer);
}

template <typename ChunkTransfer>
int inChunks(uint32_t lba, uint32_t count, ChunkTransfer transfer) {
    // Stops at the first failing chunk and returns 1 whatever its code was; earlier chunks stay
    // transferred. A count of 0 sends nothing and succeeds.
    for (uint32_t done = 0; done < count; done += kMaxSectorsPerCommand) {
        uint32_t sectors = std::min(kMaxSectorsPerCommand, count - done);
        if (transfer(lba + done, sectors, static_cast<size_t>(done) * kSectorSize) != 0) return 1;
    }
    return 0;
}

}  // namespace

int NT_ReadWrite(uint8_t letter, uint32_t lba, uint32_t count, uint8_t* buffer, int isRead,
                 int vendor, uint8_t area) {
    Transfer t = sectorTransfer(lba, count, isRead != 0, vendor, area);
    if (refused(buffer, t)) return kResultRefused;
    DeviceHandle handle = OpenVolumeHandle(letter);
    if (!handle) return kResultOpenFailed;
    return sendRetried(handle, t, buffer, kTransferRetries);
}

// Here the handle is tested before the size, so an oversized request on a closed handle reports
// the open failure.
int NT_ReadWriteByHandle(const DeviceHandle& handle, uint32_t lba, uint32_t count,
                         uint8_t* buffer, int isRead, int vendor, uint8_t area) {
    Transfer t = sectorTransfer(lba, count, isRead != 0, vendor, area);
    if (buffer == nullptr) return kResultRefused;
    if (!handle) return kResultOpenFailed;
    if (t.sectors > kMaxSectorsPerCommand) return kResultRefused;
    return sendRetried(handle, t, buffer, kTransferRetries);
}

int NT_WriteSectors(uint8_t letter, uint32_t lba, uint32_t count, const uint8_t* buffer,
                    int vendor) {
    Transfer t = sectorTransfer(lba, count, false, vendor, 0);
    if (refused(buffer, t)) return kResultRefused;
    DeviceHandle handle = OpenVolumeHandle(letter);
    // This function reports a failed open with a different constant from NT_ReadWrite, so callers
    // can't share one check.
    if (!handle) return kOpenErrorCode;
    return sendRetried(handle, t, const_cast<uint8_t*>(buffer), kSingleTry);
}

int NT_ReadSectors(uint8_t letter, uint32_t lba, uint32_t count, uint8_t* buffer, int vendor) {
    return sendOnce(letter, sectorTransfer(lba, count, true, vendor, 0), buffer);
}

// lba and count are in blocks of unit sectors, so the buffer must hold count * unit sectors.
int NT_WriteBlocks(uint8_t letter, uint32_t lba, uint32_t count, const uint8_t* buffer,
                   uint32_t unit, int vendor, uint8_t area) {
    return sendOnce(letter, blockTransfer(lba, count, unit, false, vendor, area),
                    const_cast<uint8_t*>(buffer));
}

int NT_ReadBlocks(uint8_t letter, uint32_t lba, uint32_t count, uint8_t* buffer, uint32_t unit,
                  int vendor, uint8_t area) {
    return sendOnce(letter, blockTransfer(lba, count, unit, true, vendor, area), buffer);
}

// Unlike NT_WriteBlocks, lba and count are in 512-byte sectors here and must be multiples of unit.
int NT_WriteSectorsAligned(uint8_t letter, uint32_t lba, uint32_t count, const uint8_t* buffer,
                           uint32_t unit, int vendor, uint8_t area) {
    return sendAligned(letter, lba, count, const_cast<uint8_t*>(buffer), unit, false, vendor,
                       area);
}

int NT_ReadSectorsAligned(uint8_t letter, uint32_t lba, uint32_t count, uint8_t* buffer,
                          uint32_t unit, int vendor, uint8_t area) {
    return sendAligned(letter, lba, count, buffer, unit, true, vendor, area);
}

int NT_WriteSectorsChunked(uint8_t letter, const uint8_t* buffer, uint32_t lba, uint32_t count,
                           int vendor) {
    if (buffer == nullptr) return 1;
    return inChunks(lba, count, [&](uint32_t at, uint32_t sectors, size_t offset) {
        return NT_WriteSectors(letter, at, sectors, buffer + offset, vendor);
    });
}

int NT_ReadSectorsChunked(uint8_t letter, uint8_t* buffer, uint32_t lba, uint32_t count,
                          int vendor) {
    if (buffer == nullptr) return 1;
    return inChunks(lba, count, [&](uint32_t at, uint32_t sectors, size_t offset) {
        return NT_ReadSectors(letter, at, sectors, buffer + offset, vendor);
    });
}

// Returns 0 on a match, 1 for a read request, 2 for too many sectors, 16 if the write fails, 17 if
// the read-back fails and 18 if the data differ.
int WriteVerify(uint8_t letter, uint32_t lba, uint32_t count, const uint8_t* buffer, int isRead,
                int vendor, uint8_t area, const DeviceHandle* handle) {
    if (isRead == 1) return 1;
    // Keeps the read-back and the comparison inside the fixed stack buffer.
    if (count > kMaxSectorsPerCommand) return 2;
    uint8_t readBack[kMaxSectorsPerCommand * kSectorSize] = {};
    // A null or closed handle falls back to the letter; write and read-back share the route, form
    // and area.
    bool byHandle = handle != nullptr && handle->isOpen();
    auto transfer = [&](uint8_t* data, int read) {
        return byHandle ? NT_ReadWriteByHandle(*handle, lba, count, data, read, vendor, area)
                        : NT_ReadWrite(letter, lba, count, data, read, vendor, area);
    };
    if (transfer(const_cast<uint8_t*>(buffer), 0) != 0) return 16;
    if (transfer(readBack, 1) != 0) return 17;
    if (std::memcmp(buffer, readBack, count * kSectorSize) == 0) return 0;
    plat::debugOut("ERR: WriteVerify, Drv=%c, address=%d, secNo=%d", letter,
                   static_cast<int>(lba), static_cast<int>(count));
    return 18;
}
