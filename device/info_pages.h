// The controller's named information pages (528 bytes: a 512-byte page and 16 further bytes)
// and the writes of the information block.
#pragma once

#include <cstdint>

#include "device/device_handle.h"
#include "device/protocol.h"

inline constexpr uint32_t kInfoPageLength = proto::kPageReadLength;
inline constexpr uint32_t kInfoBlockLength = proto::kPageWriteLength;
inline constexpr uint32_t kInfoBlock2Length = proto::kPagePairWriteLength;

// True when an information page carries the "TaRnEx" signature at byte 196.
bool HasPageSignature(const uint8_t* page);

// Reads a page by name (proto::kPageInfo, ...; null: the controller's own information block)
// into buffer (528 bytes, zeroed first); null buffer: 1.
int NT_ReadInfoBlock(uint8_t letter, const char* name, uint8_t* buffer);
int NT_ReadInfoBlock_All(int selector, int letterOrDrive, const char* name, uint8_t* buffer);
// Writes the first 512 bytes of buffer as the "INFO" page.
int NT_WriteInfoBlock(uint8_t letter, const uint8_t* buffer);
// Writes the preformat's temporary information block (512 bytes).
int NT_WriteTempInfoBlock(uint8_t letter, const uint8_t* buffer);
// Writes 1024 bytes: the "INFO" page and the configuration record behind it; then pauses 10 ms.
int NT_WriteInfoBlock2(uint8_t letter, const uint8_t* buffer);
// Clears buffer (512 bytes) and writes it with the non-zero words A and B in the command.
int NT_WriteInfoPair(uint8_t letter, uint16_t wordA, uint16_t wordB, uint8_t* buffer);
int NT_WriteInfoPairByHandle(const DeviceHandle& handle, uint16_t wordA, uint16_t wordB,
                             uint8_t* buffer);
// Sets the mode byte of the "INFO" page: 0; 1 the read failed; 2 no page (0 when value is
// 0xFF); 3 no signature; 4 the write failed.
int NT_SetInfoModeByte(uint8_t letter, uint8_t value);
