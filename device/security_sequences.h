// Sequences over the security-area commands: per-sector loops, a slot's key or password with
// read-back, a verified security-sector write and the default password of slot 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// A run of count security sectors from first must not cross sector 0xFFFF (the CDB holds 16
// bits): such a run is refused (1) before any command is sent.
bool SecSectorRunFits(uint32_t first, uint32_t count);

// 0; 1 null buffer or key, count 0 or a run past sector 0xFFFF; 2 the first failing sector
// (for 6465: 2 FF 64 failed, 3 FF 65 failed). The read loops zero count x 512 bytes first.
int NT_SecWriteSectors(uint8_t letter, uint16_t first, uint16_t count, const uint8_t* buffer);
int NT_SecReadSectors(uint8_t letter, uint16_t first, uint16_t count, uint32_t value, uint8_t* buffer);
int NT_SecKeyed6465Sectors(uint8_t letter, uint16_t first, uint16_t count, const uint8_t* key);
int NT_SecKeyed69Sectors(uint8_t letter, uint16_t first, uint16_t count, const void* pointer);
int NT_SecWriteKeyedSectors(uint8_t letter, uint16_t first, uint16_t count, const uint8_t* key,
                            const uint8_t* buffer);
int NT_SecReadKeyedSectors(uint8_t letter, uint16_t first, uint16_t count, const uint8_t* key, uint8_t* buffer);

// Bit 0 of information byte 11 (the write protect of LUN 1) against flag == 1: 0; 1 read
// failed; 2 differs.
int CheckSecInfoFlag(uint8_t letter, uint8_t flag);
// 16-byte key; 0; 1 null key or slot above 8; 2, 3, 4 the command that failed; 5 still closed.
int SetSlotKey(uint8_t letter, uint8_t slot, const uint8_t* key);
// 0; 1 slot above 8, null or over-long password, expected or value 0; 2 write; 3 read;
// 4, 5, 6 word 0, word 1 or word 3 differs.
int SetSlotPassword(uint8_t letter, uint8_t slot, uint32_t value, const char* password, uint32_t expected);
// 0; 1 null buffer; 2 write; 3 read; 4 differs.
int WriteVerifySecSector(uint8_t letter, uint16_t sector, const uint8_t* buffer);
// 0 to 6, see the steps.
int SetDefaultSecPassword(uint8_t letter);

// The default password of the secure area (4 characters): setting DefaultSecurePassword.
std::string DefaultSecurePassword();
// The password hint stored beside the default password (at most 8 characters): setting
// PasswordHint.
std::string PasswordHint();
// The value a parameter file's password is compared with (16 bytes, the text zero-padded):
// setting PasswordReference, by default the default password. A password that differs gets its
// hint record.
std::array<uint8_t, 16> PasswordReference();
// The key of the customer's keyed security sectors: the 4 characters of setting CustomerKey and
// three zero bytes. None when the setting is not 4 characters (it has no default).
std::optional<std::array<uint8_t, 7>> CustomerKey();
