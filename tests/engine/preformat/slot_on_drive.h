// A factory-new emulated drive in slot 0 with all its letters, a parameter file of the test's
// own, the virtual clock (the preformat's waits are long) and the debug lines collected.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/records/globals.h"
#include "platform/storage/emu/emulator_backend.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace slottest {

namespace fs = std::filesystem;

// A check condition on the nth command of the opcode (and sub-operation), or on all from the
// nth when times is 0.
inline emu::Fault statusOn(uint8_t opcode, std::optional<uint8_t> subcode = {}, int nth = 1, int times = 1) {
    emu::Fault f;
    f.opcode = opcode;
    f.subcode = subcode;
    f.nth = nth;
    f.times = times;
    return f;
}

class SlotOnDrive : public ::testing::Test {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "txk-slot-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        auto backend = std::make_unique<plat::storage::EmulatorBackend>((dir_ / "drives").string(), 1);
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
        ParameterData.Reset();
        ParameterData.ParameterFilePath = (dir_ / "p.ini").string();
        writeParameters("[Misc]\n");
        fillSlot();
        plat::setDebugEnabled(true);
        plat::installDebugSink([this](const std::string& line) { debugLines_.push_back(line); });
    }
    void TearDown() override {
        plat::installDebugSink({});
        plat::setDebugEnabled(false);
        plat::storage::installBackend(nullptr);
        fs::remove_all(dir_);
    }
    void fillSlot() {
        SlotTable.Reset();
        TSlotData& rec = SlotTable.Slots[0];
        rec.SlotIndex = 0;
        uint32_t mask = plat::storage::backend().presentLetters();
        for (char c = 'A'; c <= 'Z'; ++c)
            if (mask & plat::storage::letterBit(c)) rec.DriveLetters[rec.LetterCount++] = static_cast<uint8_t>(c);
    }
    void writeParameters(const std::string& text) { std::ofstream(dir_ / "p.ini") << text; }
    emu::Drive& drive() { return emulator_->farm().drive(0); }
    void strike(const emu::Fault& fault) { drive().addFault(fault); }
    TSlotData& slot() { return SlotTable.Slots[0]; }
    uint8_t letter() { return slot().DriveLetters[0]; }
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

    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    fs::path dir_;
    plat::storage::EmulatorBackend* emulator_ = nullptr;
    std::vector<std::string> debugLines_;
};

}  // namespace slottest
