// Raw sector reads and writes: READ(10)/WRITE(10) carrying the marker bytes "TR", or the
// controller's vendor transfer (06 0A / 06 0B) that addresses one area of the drive by its area
// byte. Sectors are 512 bytes; one command moves at most 128 of them (64 KB): a longer transfer,
// or a null buffer, is refused with 1.
#pragma once

#include <cstdint>

#include "device/device_handle.h"
#include "device/protocol.h"

inline constexpr uint32_t kSectorSize = proto::kSectorSize;
inline constexpr uint32_t kMaxSectorsPerCommand = proto::kMaxTransferSectors;

// Read (isRead non-zero) or write count sectors at lba, in the vendor form when vendor is
// non-zero. Up to 10 more tries 100 ms apart while the device answers with a SCSI status.
// The read buffer is not zeroed first. Open failure: 2.
int NT_ReadWrite(uint8_t letter, uint32_t lba, uint32_t count, uint8_t* buffer, int isRead,
                 int vendor, uint8_t area);
// The same on the caller's handle (a locked volume); no handle: 2.
int NT_ReadWriteByHandle(const DeviceHandle& handle, uint32_t lba, uint32_t count,
                         uint8_t* buffer, int isRead, int vendor, uint8_t area);

// Single tries, area byte 0. Open failure of a write: the platform's error code. The read
// zeroes count sectors of the buffer first.
int NT_WriteSectors(uint8_t letter, uint32_t lba, uint32_t count, const uint8_t* buffer,
                    int vendor);
int NT_ReadSectors(uint8_t letter, uint32_t lba, uint32_t count, uint8_t* buffer, int vendor);

// LBA and count in device blocks of unit sectors; count x unit sectors move.
int NT_WriteBlocks(uint8_t letter, uint32_t lba, uint32_t count, const uint8_t* buffer,
                   uint32_t unit, int vendor, uint8_t area);
int NT_ReadBlocks(uint8_t letter, uint32_t lba, uint32_t count, uint8_t* buffer, uint32_t unit,
                  int vendor, uint8_t area);
// LBA and count in sectors, each a multiple of unit, sent in device blocks (divided by unit).
int NT_WriteSectorsAligned(uint8_t letter, uint32_t lba, uint32_t count, const uint8_t* buffer,
                           uint32_t unit, int vendor, uint8_t area);
int NT_ReadSectorsAligned(uint8_t letter, uint32_t lba, uint32_t count, uint8_t* buffer,
                          uint32_t unit, int vendor, uint8_t area);

// Any number of sectors in 128-sector chunks: 0, or 1 at the first chunk that fails.
int NT_WriteSectorsChunked(uint8_t letter, const uint8_t* buffer, uint32_t lba, uint32_t count,
                           int vendor);
int NT_ReadSectorsChunked(uint8_t letter, uint8_t* buffer, uint32_t lba, uint32_t count,
                          int vendor);

// Writes count sectors, reads them back and compares: 0; 1 isRead is 1; 2 more than 128
// sectors; 16 the write failed; 17 the read-back failed; 18 they differ. Goes through the handle
// when one is given and open, else through the letter.
int WriteVerify(uint8_t letter, uint32_t lba, uint32_t count, const uint8_t* buffer, int isRead,
                int vendor, uint8_t area, const DeviceHandle* handle);
