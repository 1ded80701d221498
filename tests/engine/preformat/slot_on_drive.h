// A factory-new emulated drive in slot 0 with all its letters, a parameter file of the test's
// own, the virtual clock (the preformat's waits are long) and the debug lines collected.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sys/debug.h"
#include "tests/support/emulated_slot.h"

namespace slottest {

using slotfixture::faultOn;
using slotfixture::statusOn;

class SlotOnDrive : public slotfixture::EmulatedSlot {
public:
    void SetUp() override {
        EmulatedSlot::SetUp();
        plat::setDebugEnabled(true);
        plat::installDebugSink([this](const std::string& line) { debugLines_.push_back(line); });
    }
    void TearDown() override {
        plat::installDebugSink({});
        plat::setDebugEnabled(false);
        EmulatedSlot::TearDown();
    }
    // The commands the drive saw with this opcode (and sub-operation).
    std::vector<emu::LogEntry> sent(uint8_t opcode, std::optional<uint8_t> subcode = {}) {
        std::vector<emu::LogEntry> out;
        for (const auto& e : drive().log())
            if (e.cdb[0] == opcode && (!subcode || e.cdb[1] == *subcode)) out.push_back(e);
        return out;
    }
    bool debugLineContains(const std::string& text) const {
        for (const auto& line : debugLines_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> debugLines_;
};

}  // namespace slottest
