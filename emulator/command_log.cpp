#include "emulator/command_log.h"

namespace emu {

void CommandLog::add(const LogEntry& entry) {
    if (entries_.size() == kCapacity) entries_.pop_front();
    entries_.push_back(entry);
}

}  // namespace emu
