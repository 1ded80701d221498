#include "emulator/command_log.h"

namespace emu {

void CommandLog::add(const LogEntry& entry) {
    if (entries_.size() < kCapacity) {
        // Room for the whole ring at once: its pages are taken only as entries fill them, and
        // no entry is ever moved.
        if (entries_.empty()) entries_.reserve(kCapacity);
        entries_.push_back(entry);
        return;
    }
    entries_[oldest_] = entry;
    oldest_ = (oldest_ + 1) % kCapacity;
}

std::vector<LogEntry> CommandLog::entries() const {
    std::vector<LogEntry> inOrder(entries_.begin() + std::ptrdiff_t(oldest_), entries_.end());
    inOrder.insert(inOrder.end(), entries_.begin(), entries_.begin() + std::ptrdiff_t(oldest_));
    return inOrder;
}

void CommandLog::clear() {
    entries_.clear();
    oldest_ = 0;
}

}  // namespace emu
