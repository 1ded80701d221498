/*
 * Keeps a device id and a copy of the slot record for each failed drive. note() adds to what is
 * there until clear(), and of() compares a new record against it.
 */
#include "app/window/preformat_failures.h"

#include "platform/storage/storage.h"

namespace {

std::string deviceIdOf(const TSlotData& rec) {
    auto id = plat::storage::backend().identity(static_cast<char>(rec.DriveLetters[0]));
    return id ? id->deviceId : std::string();
}

}  // namespace

void CPreformatFailures::note(const TSlotTable& table) {
    for (const TSlotData& rec : table.Slots) {
        if (rec.SlotIndex != 0xFF && rec.WorkResult != 0) failed_.push_back({deviceIdOf(rec), rec});
    }
}

const TSlotData* CPreformatFailures::of(const TSlotData& rec) const {
    if (failed_.empty()) return nullptr;
    const std::string deviceId = deviceIdOf(rec);
    for (const Failed& f : failed_) {
        // Empty ids must not match, or drives without an identity would all look the same.
        if ((!deviceId.empty() && f.deviceId == deviceId) || f.rec.DriveLetters[0] == rec.DriveLetters[0]) {
            return &f.rec;
        }
    }
    return nullptr;
}
