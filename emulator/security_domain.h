// Drives of the domain family (information-block byte 155 = 3): they keep a configuration record
// in force ("IF2R") and answer the security-area commands FF.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/drive_state.h"
#include "emulator/layout.h"

namespace emu {

// Security sector k lives in flash sector kSecuritySectorBase + k.
inline constexpr uint32_t kSecuritySectorBase = 32;

// Makes a factory-new state a domain drive: family byte 3, and "IF2R" and "IF2F" holding the
// default record (no domains; the device fields filled from the flash).
void makeDomainDrive(DriveState& state);
bool isDomainDrive(const DriveState& state);

// What a preformat leaves of the security area: the default record in force and last written,
// no passwords, keys or write protects.
void resetSecurityArea(DriveState& state);

// Puts the record of an information write (device byte order) in force: "IF2R" holds its first
// bytes the device takes over and the fields the device fills in.
void takeRecord(DriveState& state, const uint8_t* written);

// Fields of the record in force (0 when the drive has none).
uint16_t hiddenRequestSectors(const DriveState& state);
uint32_t recordRetries(const DriveState& state);
uint32_t recordDomainSize(const DriveState& state, int domain);

// The domains of the record in force that are LUNs (removable and CD-ROM), by LUN number; none
// for a drive of another family or a record without such domains.
std::vector<DomainLun> recordLuns(const DriveState& state);

}  // namespace emu
