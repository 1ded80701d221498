// The security-area commands (operation FF): one wrapper per command, 12-byte CDBs, sent by
// drive letter or, for the ByDrive forms, by physical drive number. Results as the pass-through
// (0, minus the SCSI status, or the platform error) or 1 for a refused argument, with nothing
// sent.
#pragma once

#include <cstdint>

// Configuration table `index` (length 1 .. 65,536 bytes; the buffer is zeroed first).
int NT_SecReadTable(uint8_t letter, uint16_t index, uint8_t* buffer, uint32_t length);
int NT_SecReadTableByDrive(int drive, uint16_t index, uint8_t* buffer, uint32_t length);

// A slot's password record: 20 bytes out (32-bit value, 16 password bytes); four 32-bit words in
// (copied to out only on success).
int NT_SecWritePassword(uint8_t letter, uint8_t slot, const uint8_t* record, uint32_t recordLength);
int NT_SecReadPassword(uint8_t letter, uint8_t slot, uint8_t* out);
int NT_SecReadPasswordByDrive(int drive, uint8_t slot, uint8_t* out);

// The 512-byte information reply; its first 65 bytes are copied to out on success.
int NT_SecReadInfo(uint8_t letter, uint8_t* out);
int NT_SecReadInfoByDrive(int drive, uint8_t* out);

// Type 0, 1 or 2; out := the 4 bytes read, little-endian.
int NT_SecQuery(uint8_t letter, uint8_t a, uint32_t value, uint8_t type, uint32_t* out);
int NT_SecGetRandom(uint8_t letter, uint8_t* buffer, uint32_t bufferLength);

// One 512-byte security sector.
int NT_SecWriteSector(uint8_t letter, uint16_t sector, const uint8_t* buffer, uint32_t bufferLength);
int NT_SecReadSector(uint8_t letter, uint16_t sector, uint32_t value, uint8_t* buffer, uint32_t bufferLength);

int NT_SecWriteKey(uint8_t letter, uint8_t slot, const uint8_t* key, uint32_t keyLength);
int NT_SecCommandA5(uint8_t letter, uint8_t slot);
int NT_SecCommand0001(uint8_t letter, uint8_t slot);
int NT_SecWrite25(uint8_t letter, uint8_t a, uint8_t b, uint16_t word);
int NT_SecWrite26(uint8_t letter, uint8_t a, uint16_t word);
int NT_SecWrite26ByDrive(int drive, uint8_t a, uint16_t word);
int NT_SecWriteA7ByDrive(int drive, uint8_t slot, const uint8_t* buffer, uint32_t length);
// count x unit sectors out; a transfer above 64 KB is refused.
int NT_SecWrite42(uint8_t letter, uint8_t a, uint32_t address, uint32_t count, const uint8_t* buffer, uint32_t unit);
int NT_SecCommand0101(uint8_t letter, uint32_t value1, uint32_t value2);

// Security sectors with a 7-byte key in the CDB.
int NT_SecWriteKeyedSector(uint8_t letter, uint16_t sector, const uint8_t* key, const uint8_t* buffer,
                           uint32_t bufferLength);
int NT_SecReadKeyedSector(uint8_t letter, uint16_t sector, const uint8_t* key, uint8_t* buffer,
                          uint32_t bufferLength);
int NT_SecKeyed64(uint8_t letter, uint16_t sector, const uint8_t* key);
int NT_SecKeyed65(uint8_t letter, uint16_t sector, const uint8_t* key);
int NT_SecKeyed66(uint8_t letter, uint16_t sector, const uint8_t* key);
int NT_SecKeyed67(uint8_t letter, uint16_t sector, const uint8_t* key);
int NT_SecKeyed69(uint8_t letter, uint16_t sector);
