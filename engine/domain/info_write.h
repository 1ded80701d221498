// The information write of a domain drive: the default "INFO" page with the build's and the
// customer's data and the configuration record behind it, written as one 1024-byte block and
// read back from the "INFO", "IF2F" and "IF2R" pages.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/domain/mat_table.h"
#include "platform/sync/sync.h"
#include "records/slot_data.h"

// Mask bits of the information write.
inline constexpr uint32_t kInfoTiming = 1 << 0;          // refresh the flash timing
inline constexpr uint32_t kInfoCustomerData = 1 << 1;
inline constexpr uint32_t kInfoSerialNumber = 1 << 2;    // and the hidden area's copy of the block
inline constexpr uint32_t kInfoLayoutMarkers = 1 << 4;   // for the build's customers that use them

// Writes the 1024-byte block into the drive's hidden area: 0 or non-zero.
using HiddenHeaderWrite = std::function<int(uint8_t letter, const uint8_t* block)>;

// Writes record (host order) behind the "INFO" page the mask asks for (mode: the layout mode,
// into the page's mode byte and the customer data) and reads both back. The
// serial number is drawn under serialLock, with serialForm handed to the serial-number code;
// the hidden header is written only with kInfoSerialNumber (a missing writer fails it).
// slot.SerialText := the serial written, as long as its descriptor says. 0; 1 the timing failed
// (its own error); 2 [3131] customer data; 3 the serial number failed (its own error); 4 [3036]
// no signature; 5 [3037] the hidden header failed; 6 [3036] the write failed; 7, 8 [3034]
// "INFO", "IF2F" unreadable; 9 [3037] they differ from the block; 10 [3034] "IF2R" unreadable;
// 11 [3037] the record in force is not the one written.
int DevDoWriteInfo(TSlotData& slot, uint8_t letter, const TMatTable& record, uint8_t mode,
                   plat::RecursiveLock* serialLock, uint8_t serialForm, uint32_t mask,
                   const HiddenHeaderWrite& writeHiddenHeader);
