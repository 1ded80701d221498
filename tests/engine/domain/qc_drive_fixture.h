// A QC sequencer of slot 0 on one emulated domain drive: the slot holds the drive's letters, the
// sequencer a layout of the given mode, and the pages it took at the start record that mode and
// the security flags the sequence expects of default parameters.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/domain/on_start.h"
#include "records/globals.h"
#include "tests/device/security/domain_drive_fixture.h"

namespace qctest {

inline constexpr uint32_t kRecordedMode = 172;
inline constexpr uint32_t kRecordedFlags = 512 + 129;
inline constexpr uint8_t kConvertedFlag = 0x10;

class QcOnDomainDrive : public domaintest::DomainDrive {
public:
    void SetUp() override {
        DomainDrive::SetUp();
        ParameterData.Reset();
        ParameterData.ParameterFilePath = (dir_ / "p.ini").string();
        writeParameters("[Configuration]\n");
        fillSlot();
        qc_ = std::make_unique<COnStart>(0, 1);
        useLayout(3, {1, 2}, {domaintest::kHiddenSectors, 0});
    }
    void TearDown() override {
        qc_.reset();
        ParameterData.Reset();
        DomainDrive::TearDown();
    }

    // The drive's letters, every LUN removable.
    void fillSlot() {
        SlotTable.Reset();
        TSlotData& rec = SlotTable.Slots[0];
        const uint32_t mask = plat::storage::backend().presentLetters();
        for (char c = 'A'; c <= 'Z'; ++c)
            if (mask & plat::storage::letterBit(c)) {
                rec.DriveTypes[rec.LetterCount] = 2;
                rec.DriveLetters[rec.LetterCount++] = static_cast<uint8_t>(c);
            }
    }
    // The slot's layout, recorded as production wrote it.
    void useLayout(uint8_t mode, std::initializer_list<uint8_t> kinds, std::initializer_list<uint32_t> sizes) {
        TDomainLayout& layout = qc_->Layout;
        layout.Init();
        layout.Mode = mode;
        layout.DomainCount = static_cast<uint8_t>(kinds.size());
        int i = 0;
        for (uint8_t kind : kinds) layout.DomainKinds[i++] = kind;
        i = 0;
        for (uint32_t size : sizes) layout.DomainSectors[i++] = size;
        slot().InfoBufferCopy[kRecordedMode] = mode;
        slot().InfoBufferCopy[kRecordedFlags] = kConvertedFlag;
    }
    // Every command of the opcode from now on ends with a check condition.
    void refuseAll(uint8_t opcode) {
        emu::Fault f;
        f.kind = emu::FaultKind::kStatus;
        f.opcode = opcode;
        f.times = 0;
        drive().addFault(f);
    }
    void writeParameters(const std::string& text) { std::ofstream(dir_ / "p.ini") << text; }

    TSlotData& slot() { return SlotTable.Slots[0]; }
    uint8_t letter(int lun = 0) { return slot().DriveLetters[lun]; }
    COnStart& qc() { return *qc_; }

    std::unique_ptr<COnStart> qc_;
};

}  // namespace qctest
