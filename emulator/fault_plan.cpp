/*
 * Picks the fault for a command by counting matches per fault.
 */
#include "emulator/fault_plan.h"

namespace emu {
namespace {

bool matches(const Fault& f, const uint8_t* cdb, uint8_t lun) {
    return (!f.opcode || *f.opcode == cdb[0]) && (!f.subcode || *f.subcode == cdb[1]) &&
           (!f.lun || *f.lun == lun);
}

bool strikes(const Fault& f, int seen) {
    // With nth 2 and times 3, matches 2, 3 and 4 are struck.
    return seen >= f.nth && (f.times == 0 || seen < f.nth + f.times);
}

}  // namespace

std::optional<Fault> FaultPlan::strike(const uint8_t* cdb, uint8_t lun) {
    std::optional<Fault> hit;
    for (Entry& e : entries_) {
        if (!matches(e.fault, cdb, lun)) continue;
        // Counts even when an earlier fault has already hit.
        ++e.seen;
        if (!hit && strikes(e.fault, e.seen)) hit = e.fault;
    }
    return hit;
}

}  // namespace emu
