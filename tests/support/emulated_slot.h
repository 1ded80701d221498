// One factory-new emulated drive in slot 0 with all its letters, a parameter file of the test's
// own in a fresh folder, and the virtual clock (the steps' waits and retries run at once).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "records/globals.h"
#include "emulator/fault_plan.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/sys/clock.h"
#include "tests/support/temp_folder.h"

namespace slotfixture {

namespace fs = std::filesystem;

// A fault of this kind on the nth command of the opcode, or on all from the nth when times is 0.
inline emu::Fault faultOn(emu::FaultKind kind, uint8_t opcode, int nth = 1, int times = 1) {
    emu::Fault f;
    f.kind = kind;
    f.opcode = opcode;
    f.nth = nth;
    f.times = times;
    return f;
}

// A check condition on the nth command of the opcode (and sub-operation).
inline emu::Fault statusOn(uint8_t opcode, std::optional<uint8_t> subcode = {}, int nth = 1, int times = 1) {
    emu::Fault f = faultOn(emu::FaultKind::kStatus, opcode, nth, times);
    f.subcode = subcode;
    return f;
}

class EmulatedSlot : public ::testing::Test {
public:
    void SetUp() override {
        dir_ = temp_.emplace().path();
        auto backend = std::make_unique<emu::EmulatorBackend>((dir_ / "drives").string(), 1, kind_);
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
        ParameterData.Reset();
        ParameterData.ParameterFilePath = (dir_ / "p.ini").string();
        writeParameters("[Misc]\n");
        fillSlot();
    }
    void TearDown() override {
        plat::storage::installBackend(nullptr);
        temp_.reset();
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

    emu::DriveKind kind_ = emu::DriveKind::kPlain;  // what a fixture's factory-new drive is
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    std::optional<txktest::TempFolder> temp_;
    fs::path dir_;
    emu::EmulatorBackend* emulator_ = nullptr;
};

}  // namespace slotfixture
