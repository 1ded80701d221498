// The change-domain step of a domain drive's production run: a record of one or two domains
// that spans the whole device, written with the default "INFO" page before the real layout.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/domain/domain_translation.h"
#include "records/slot_data.h"

// The id the device gives a domain of kind: the first (kind, id) pair of its kind table that
// matches. 0 found; 1 the kind has no id.
int DomainIdOfKind(uint8_t kind, uint8_t* id);

// The sequencer's information write of a record (default page, flash timing refreshed, no
// serial number): 0 or its own failure number, which sets its own error.
using DomainInfoWrite = std::function<int(const TMatTable& record)>;

// Domain 0 of kindA takes the device but for domain 1 of kindB (none when kindB is 0 or 0xFF)
// of sizeB sectors; a hidden domain 0 nearly fills the device with its two copies. *capacity :=
// the device's capacity on success, else 0. 0; 1 [3003] no kindA; 2 [3202] a kind without an id;
// 3 [3201] the record cannot be built; 4 the information write failed.
int TestDevGetChangeDomainLarge(TSlotData& slot, const TDomainDevice& device, uint8_t kindA, uint8_t kindB,
                                uint32_t sizeB, uint32_t* capacity, const DomainInfoWrite& writeInfo);
