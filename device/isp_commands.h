// The controller's in-system-programming commands: 16-byte CDBs sent by drive letter. Every
// wrapper but the page read pauses 80 ms after its command, the time the controller's ISP takes
// to settle. Results as the pass-through gives them (0 good, negative a SCSI status, positive a
// refused argument or the platform's error), unless stated.
#pragma once

#include <cstdint>

// 06 BF: enters ISP mode (the boot ROM from the firmware, the burner's ISP from the burner).
int NT_JmpISP(uint8_t letter);
// 06 B3: mode 0 starts the downloaded burner, mode 3 the firmware of the banks.
int NT_SwitchMode(uint8_t letter, uint8_t mode);
// 06 B0: *status := 0, then byte 0 of the 8-byte reply whatever the result. Null status: 1,
// nothing sent.
int NT_GetISPStatus(uint8_t letter, uint32_t* status);
// 06 B1 (pass 0) or 06 B2 (pass 1): count sectors of block type `type` at `sector`; data in when
// the type has bit 4 (a read-back), else out.
int NT_ISPProgramBlock(uint8_t letter, uint16_t sector, uint16_t count, uint8_t type, int pass,
                       uint8_t* buffer);
// 06 B4: the 512 data bytes of the ID-block page; [3..6] as given. The result's low byte.
int NT_ISPWritePage(uint8_t letter, const uint8_t* page, uint8_t b3, uint8_t b4, uint8_t b5,
                    uint8_t b6);
// 06 03: 538 bytes when flags has bit 0, else 512, into a zeroed buffer; no pause. The result's
// low byte.
int NT_ISPReadPage(uint8_t letter, uint8_t* buffer, uint8_t b7, uint8_t b8, uint8_t flags,
                   uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6);
