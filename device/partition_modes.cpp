/*
 * Holds the mode tables and the linear searches over them. Descriptors, mode lists and the pair
 * table end at a zero key, so zero can never be found in them and a new entry must go before the
 * terminator. The groups work by explicit counts instead.
 */
#include "device/partition_modes.h"

#include <iterator>

// Drive types of the descriptors.
namespace {
constexpr uint8_t R = 2;   // removable
constexpr uint8_t C = 5;   // CD-ROM
constexpr uint8_t F = 15;  // removable drive holding a floppy-format medium
}  // namespace

const TModeDescriptor PartitionModeTable[12] = {
    {0xFF, 1, 1, {R}, {}, {}},
    {0x03, 1, 1, {R}, {}, {}},
    {0x04, 2, 2, {R, F}, {}, {}},
    {0x07, 2, 2, {R, R}, {}, {}},
    {0x08, 1, 1, {R}, {}, {1}},
    {0x15, 2, 2, {C, R}, {}, {}},
    {0x0A, 2, 2, {R, F}, {0, 1}, {}},
    {0x0C, 2, 2, {R, R}, {0, 1}, {}},
    {0x0E, 3, 2, {C, R}, {}, {1}},
    {0x0F, 1, 1, {R}, {1}, {}},
    {0x1A, 1, 1, {R}, {1}, {1}},
    {},
};

const uint8_t AcceptedModes[12] = {0xFF, 0x03, 0x04, 0x07, 0x08, 0x0A, 0x0C, 0x0E, 0x0F, 0x15, 0x1A, 0};
const uint8_t SecondSequencerModes[7] = {0xFF, 0x03, 0x07, 0x08, 0x15, 0x19, 0};

namespace {

// A group's position in kModeGroups is its bit number in the masks, so reordering the groups
// changes what the mask constants select.
struct ModeGroup {
    uint8_t count;  // how many entries of modes count
    uint8_t modes[4];
};

// Group 3 lists 0x0D but counts none of it.
constexpr ModeGroup kModeGroups[] = {
    {3, {0x03, 0x0F, 0xFF}},
    {2, {0x04, 0x0A}},
    {4, {0x07, 0x08, 0x0C, 0x1A}},
    {0, {0x0D}},
    {1, {0x0E}},
    {1, {0x15}},
};

struct Pair {
    uint8_t key;
    uint8_t value;
};
constexpr Pair kPairTable[] = {{0x01, 0x0A}, {0x02, 0x0A}, {0x03, 0x0B}, {0, 0}};

}  // namespace

// Mode 0x0C with mask 4 tests only group 2 and is found there. Mask bits beyond the last group
// have no effect.
bool IsModeInGroup(uint8_t mode, uint32_t groupMask) {
    for (std::size_t g = 0; g < std::size(kModeGroups); ++g) {
        if ((groupMask & (1u << g)) == 0) continue;
        for (uint8_t i = 0; i < kModeGroups[g].count; ++i)
            if (kModeGroups[g].modes[i] == mode) return true;
    }
    return false;
}

// On failure out keeps its old content, unlike LookupPairTable, which clears it first.
int GetModeDescriptor(uint8_t mode, TModeDescriptor* out) {
    if (mode == 0 || out == nullptr) return 1;
    for (const TModeDescriptor* d = PartitionModeTable; d->Mode != 0; ++d) {
        if (d->Mode == mode) {
            *out = *d;
            return 0;
        }
    }
    return 17;
}

// Success is 0 here, so the result must not be used as a truth value.
int IsByteInList(uint8_t value, const uint8_t* list) {
    if (value == 0 || list == nullptr) return 1;
    for (; *list != 0; ++list)
        if (*list == value) return 0;
    return 15;
}

int LookupPairTable(uint8_t key, uint8_t* out) {
    if (out == nullptr) return 1;
    *out = 0;
    for (const Pair* p = kPairTable; p->key != 0; ++p) {
        if (p->key == key) {
            *out = p->value;
            return 0;
        }
    }
    return 17;
}

// A device in mode 3 passes for target 7, but one in mode 7 gives 32 for target 8. Modes 0x0F and
// 0x1A give their own codes even when they equal the target.
int CheckModeCompatible(uint8_t deviceMode, uint8_t targetMode) {
    if (deviceMode != 0xFF && deviceMode != 3 && deviceMode != targetMode) return 32;
    if (deviceMode == 0x0F) return 15;
    if (deviceMode == 0x1A) return 26;
    return 0;
}
