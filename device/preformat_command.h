// The controller's low-level format (06 35) and the commands around it.
#pragma once

#include <cstdint>

#include "records/slot_data.h"
#include "device/device_handle.h"

inline constexpr uint32_t kPreformatTimeoutSeconds = 1200;
inline constexpr int kPreformatLayoutWordsSent = 5;

// Sends the format command on the caller's open, locked volume. The signature is "TSB" when
// byte 398 of the slot's "INFO" page is 'T', else "TaRnEx"; word and the five layout words go
// into the command when non-zero; flag A adds its marker bytes for the later models of the
// K606 series; flags B, C and D add their marker bytes. reserved is not sent.
int NT_Preformat(const DeviceHandle& handle, uint8_t subCode, int signatureFlag, int reserved,
                 uint16_t word, const uint16_t* layoutWords, int flagA, int flagB, int flagC,
                 const TSlotData& slot, int flagD);
int NT_Preformat12(uint8_t letter, uint8_t subCode, int signatureFlag);
// The 0D command that closes a preformat on some firmware; its reply is discarded.
int NT_Vendor0D(uint8_t letter, uint8_t argument);
// Erases one ID block of the burner firmware.
int NT_BurnerErase(uint8_t letter, uint8_t blockIndex, uint8_t flags);
