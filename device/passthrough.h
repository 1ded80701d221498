// The one road of every SCSI command to a drive: a request block, sent on a handle, answered by
// one integer result.
//
// Result of every command call and of the wrappers that pass it on:
//   0         completed with SCSI status GOOD
//   negative  completed with a non-zero SCSI status, minus that status (CHECK CONDITION -2)
//   1         refused argument; 2 the drive could not be opened; 3 bad direction
//   other     the platform's error code of the failed request (never 0)
#pragma once

#include <array>
#include <cstdint>

#include "device/device_handle.h"

inline constexpr int kResultGood = 0;
inline constexpr int kResultRefused = 1;
inline constexpr int kResultOpenFailed = 2;
inline constexpr int kResultBadDirection = 3;
// The answer of an `_All` wrapper to a selector other than 0 (letter) or 1 (drive number).
inline constexpr int kResultBadSelector = 255;

inline constexpr uint32_t kMaxCdbLength = 16;
inline constexpr uint32_t kMaxTransferLength = 65536;
inline constexpr uint32_t kSenseRequestLength = 24;

// Field offsets of the 80-byte direct pass-through request block (little-endian).
namespace passthrough_layout {
inline constexpr size_t kLength = 0;              // 2 bytes: 44
inline constexpr size_t kScsiStatus = 2;
inline constexpr size_t kPathId = 3;
inline constexpr size_t kTargetId = 4;
inline constexpr size_t kLun = 5;
inline constexpr size_t kCdbLength = 6;
inline constexpr size_t kSenseInfoLength = 7;
inline constexpr size_t kDataIn = 8;
inline constexpr size_t kDataTransferLength = 12; // 4 bytes
inline constexpr size_t kTimeOutValue = 16;       // 4 bytes, seconds
inline constexpr size_t kDataBuffer = 20;         // 4 bytes, see TPassThroughDirect
inline constexpr size_t kSenseInfoOffset = 24;    // 4 bytes: 48
inline constexpr size_t kCdb = 28;                // 16 bytes
inline constexpr size_t kSenseArea = 48;          // 32 bytes
inline constexpr size_t kBlockSize = 80;
inline constexpr uint16_t kStructureLength = 44;
inline constexpr uint8_t kTargetIdValue = 1;
}  // namespace passthrough_layout

// The request block of one command. The block keeps the 32-bit layout byte for byte; a 64-bit
// buffer address does not fit its 4-byte DataBuffer field, so that field stays 0 and the buffer
// pointer travels beside the block to the platform.
struct TPassThroughDirect {
    std::array<uint8_t, passthrough_layout::kBlockSize> block{};
    void* dataBuffer = nullptr;

    uint8_t scsiStatus() const { return block[passthrough_layout::kScsiStatus]; }
    const uint8_t* sense() const { return block.data() + passthrough_layout::kSenseArea; }
    void setDataIn(uint8_t dataIn) { block[passthrough_layout::kDataIn] = dataIn; }
};

// Fills the block for one command (all bytes zero first); 1 when the block or CDB is null or the
// CDB is longer than 16 bytes (nothing built), else 0.
int BuildPassThroughDirect(TPassThroughDirect* request, uint8_t cdbLength, const uint8_t* cdb,
                           uint8_t dataIn, uint32_t dataLength, uint32_t timeoutSeconds,
                           void* buffer);

// Sends a built block on an open handle: the SCSI status and sense data land in the block.
// 0 when the request completed (whatever its SCSI status), else the platform's error code.
int SendPassThroughDirect(const DeviceHandle& handle, TPassThroughDirect& request);

// The result of a sent block: minus its SCSI status when the request completed, else the error.
int PassThroughResult(int sendError, const TPassThroughDirect& request);

int ScsiPassThrough(uint8_t letter, const uint8_t* cdb, uint8_t cdbLength, int direction,
                    uint32_t dataLength, void* buffer, uint32_t timeoutSeconds);
// The same on a handle that the caller opened and will close; never opens nor closes it.
int ScsiPassThroughByHandle(const DeviceHandle& handle, const uint8_t* cdb, uint8_t cdbLength,
                            int direction, uint32_t dataLength, void* buffer,
                            uint32_t timeoutSeconds);
int ScsiPassThroughByDrive(int driveNumber, const uint8_t* cdb, uint8_t cdbLength, int direction,
                           uint32_t dataLength, void* buffer, uint32_t timeoutSeconds);

// Directions of the command calls.
inline constexpr int kDataOut = plat::storage::kDataOut;
inline constexpr int kDataIn = plat::storage::kDataIn;
inline constexpr int kNoData = plat::storage::kNoData;
