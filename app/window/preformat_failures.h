// The drives whose preformat failed in this Start. The test phase that follows finds them again
// (the replug between the phases gives every drive a new slot record) and keeps them out: a drive
// that failed its preformat never passes the Start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/slot_data.h"
#include "records/slot_table.h"

class CPreformatFailures {
public:
    void clear() { failed_.clear(); }
    // Notes every filled slot of the table whose preformat job failed.
    void note(const TSlotTable& table);
    // The record the failed preformat left of the drive in rec, or nullptr when its preformat did
    // not fail. A drive is the same when its USB device instance is, or when it came back on the
    // same drive letter (a preformat that rewrote the serial number changes the instance).
    const TSlotData* of(const TSlotData& rec) const;

private:
    struct Failed {
        std::string deviceId;
        TSlotData rec;
    };
    std::vector<Failed> failed_;
};
