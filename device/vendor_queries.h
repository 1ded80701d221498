// The controller's query commands: flash identification, controller state, raw flash pages and
// the ID-block page. The flash-ID and direct-operation queries keep their own handle and make up
// to 5 more tries, 100 ms apart, while the device answers with a SCSI status.
#pragma once

#include <cstdint>

inline constexpr uint32_t kFlashIdLength = 512;
inline constexpr uint32_t kDirectOpLength = 8;
inline constexpr uint32_t kFlashPageLength = 528;
inline constexpr uint32_t kIdBlockPageLength = 528;

// Flash maker code (byte 0) and flash ID bytes (1-8) into 512 bytes. Open failure: the
// platform's error code; the `_All` form gives 2.
int NT_GetFlashExtendID(uint8_t letter, uint8_t* buffer);
int NT_GetFlashExtendID_All(int selector, int letterOrDrive, uint8_t* buffer);
// Eight reply bytes of a direct operation (operation 1: the controller state in byte 1).
int NT_Direct_Op(uint8_t letter, uint8_t operation, uint8_t* buffer);
int NT_Direct_Op_All(int selector, int letterOrDrive, uint8_t operation, uint8_t* buffer);
int NT_GetStatus(uint8_t letter, uint8_t* buffer);
// One flash page with its 16 spare bytes; the page number big-endian when pageBigEndian is set.
int NT_ReadPage(uint8_t letter, uint8_t chip, uint16_t block, uint16_t page, uint8_t flags,
                int pageBigEndian, uint8_t* buffer);
// The ID-block page of the burner firmware; a buffer shorter than 528 bytes or null: 1.
int NT_GetIDBlockPage(uint8_t letter, uint8_t* buffer, uint32_t bufferLength);
