/*
 * Lays out one or two domains over the whole device, turns the layout into a device record and has
 * it written. The free function does the checks and the arithmetic and reaches the device only
 * through the writeInfo callback; the COnStart method supplies the device values and a callback
 * that calls DevDoWriteInfo. The reported capacity stays 0 until that write has succeeded.
 */
#include "engine/domain/change_domain.h"

#include "engine/domain/info_write.h"
#include "engine/domain/on_start.h"
#include "engine/domain/step_failure.h"
#include "engine/sequencer/on_start_a.h"
#include "platform/sys/debug.h"
#include "records/globals.h"

namespace {

struct KindId {
    uint8_t kind;
    uint8_t id;
};

// Searched from the first: kind 2 always gives 6 and kind 0 gives 7.
constexpr KindId KindTable[] = {{1, 5}, {3, 10}, {2, 6}, {2, 4}, {4, 0xFF}, {0, 7}, {0, 0xFF}};

// Kind 0 has an entry in KindTable but counts as "no domain" here, so the step never looks it up.
bool noDomain(uint8_t kind) { return kind == 0 || kind == 0xFF; }

}  // namespace

// On a result of 1, *id is left as it was.
int DomainIdOfKind(uint8_t kind, uint8_t* id) {
    for (const KindId& entry : KindTable)
        if (entry.kind == kind) {
            *id = entry.id;
            return 0;
        }
    return 1;
}

int TestDevGetChangeDomainLarge(TSlotData& slot, const TDomainDevice& device, uint8_t kindA, uint8_t kindB,
                                uint32_t sizeB, uint32_t* capacity, const DomainInfoWrite& writeInfo) {
    plat::debugOut("** COnStart::TestDevGetChangeDomainLarge");
    slot.TestItem = TEST_ITEM_CHANGE_DOMAIN;
    *capacity = 0;
    if (noDomain(kindA)) return FailStep(slot, 3003, 1);
    const bool two = !noDomain(kindB);
    TDomainLayout layout;
    layout.DomainCount = two ? 2 : 1;
    uint8_t idA = 0;
    uint8_t idB = 0;
    // kindB is looked up only when there is a second domain; an absent kind of 0xFF is not in the
    // table and would fail the step.
    if (DomainIdOfKind(kindA, &idA) != 0 || (two && DomainIdOfKind(kindB, &idB) != 0)) return FailStep(slot, 3202, 2);

    const uint32_t c = device.DeviceCapacity;
    const uint32_t u = device.UnitSectors;
    // A unit of 0 cannot be rounded to: the record cannot be built.
    if (u == 0) return FailStep(slot, 3201, 3);
    layout.DomainKinds[0] = kindA;
    layout.DomainIds[0] = idA;
    if (!two) {
        layout.DomainSectors[0] = c;
    } else {
        layout.DomainKinds[1] = kindB;
        layout.DomainIds[1] = idB;
        // Domain 1 is rounded up to whole units and domain 0 down. With c = 1024, u = 64 and sizeB
        // = 100 they get 128 and 896, which together fill the device.
        layout.DomainSectors[1] = (sizeB + u - 1) / u * u;
        layout.DomainSectors[0] = (c - sizeB) / u * u;
    }
    // The header sectors come off first, then the remaining whole units are halved for the two
    // copies: 15 units left give 7 to each.
    if (kindA == kDomainHidden) layout.DomainSectors[0] = (layout.DomainSectors[0] - kHiddenHeaderSectors) / u / 2 * u;

    TMatTable record;
    if (DevTranslateU3Cfg2MatTable(device, layout, &record, ParameterData.SecurityFlags, ParameterData.NumberRetries) != 0)
        return FailStep(slot, 3201, 3);
    // Set after the translation, so that the written record gives domain 0 the full capacity even
    // when it is hidden or shares the device.
    record.DomainSizes[0] = c;
    if (writeInfo(record) != 0) return 4;
    *capacity = c;
    return 0;
}

int COnStart::TestDevGetChangeDomainLarge(uint8_t letter, uint8_t kindA, uint8_t kindB, uint32_t sizeB,
                                          uint32_t* capacity) {
    const TDomainDevice device{DeviceCapacity, UnitSectors, ConfigSignature, DebugFlag};
    // The temporary record goes with the default page and fresh timing, and draws no serial number.
    return ::TestDevGetChangeDomainLarge(*Slot, device, kindA, kindB, sizeB, capacity, [&](const TMatTable& record) {
        return DevDoWriteInfo(letter, record, nullptr, std::string(), kInfoTiming);
    });
}
