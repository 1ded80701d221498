// One factory-new emulated drive in slot 0 after the first test step, with helpers that fill
// test regions with data of their own and read them back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "app/records/globals.h"
#include "device/sector_io.h"
#include "device/timing_library.h"
#include "engine/on_start_a.h"
#include "engine/read_write_test.h"
#include "engine/test_pattern.h"
#include "platform/storage/emu/emulator_backend.h"
#include "platform/sys/clock.h"
#include "variant/build_switch.h"

namespace rwtest {

namespace fs = std::filesystem;

constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint32_t kChunk = 64;

inline emu::Fault fault(emu::FaultKind kind, uint8_t opcode, int nth, int times = 1) {
    emu::Fault f;
    f.kind = kind;
    f.opcode = opcode;
    f.nth = nth;
    f.times = times;
    return f;
}

// One factory-new emulated drive in slot 0, through the first test step, so the slot holds its
// pages, flash and capacity; the sequencer runs as the build runs it (QC in W6, production in W5).
class ReadWriteOnDrive : public ::testing::Test {
public:
    // Production runs refresh the flash timing of the "INFO" page before the sector test.
    static void SetUpTestSuite() { ASSERT_EQ(LoadTimingLibrary(), 0); }
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "txk-rw-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        auto backend = std::make_unique<plat::storage::EmulatorBackend>((dir_ / "drives").string(), 1);
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
        ParameterData.Reset();
        ParameterData.ParameterFilePath = (dir_ / "p.ini").string();
        ParameterData.TestOptions.Mode = 3;
        ParameterData.FC1 = 0x02;
        ParameterData.FC2 = 0x01;
        ReportFiles.SerialNumberFile = (dir_ / "PC.TXT").string();
        writeParameters("[Misc]\n");
        SlotTable.Reset();
        TSlotData& rec = SlotTable.Slots[0];
        rec.SlotIndex = 0;
        uint32_t mask = plat::storage::backend().presentLetters();
        for (char c = 'A'; c <= 'Z'; ++c)
            if (mask & plat::storage::letterBit(c)) rec.DriveLetters[rec.LetterCount++] = static_cast<uint8_t>(c);
        sequencer_ = std::make_unique<COnStart_A>(0, QCBuild ? 1 : 0);
        sequencer_->Options = ParameterData.TestOptions;
        sequencer_->LoadTestSettings();
        ASSERT_EQ(sequencer_->TestInit(), 0) << "ErrCode " << slot().ErrCode;
        drive().clearLog();
    }
    void TearDown() override {
        sequencer_.reset();
        plat::storage::installBackend(nullptr);
        fs::remove_all(dir_);
    }
    void writeParameters(const std::string& text) { std::ofstream(dir_ / "p.ini") << text; }
    emu::Drive& drive() { return emulator_->farm().drive(0); }
    TSlotData& slot() { return SlotTable.Slots[0]; }
    uint8_t letter() { return slot().DriveLetters[0]; }
    uint32_t capacity() { return slot().FlashCapacity; }

    // Every sector of the regions gets bytes of its own, so a restore to the wrong place shows.
    void fillRegions(const std::vector<TTestRegion>& regions) {
        for (const TTestRegion& r : regions)
            for (uint32_t s = r.First; s < r.End; s += kChunk) {
                std::vector<uint8_t> data(kChunk * 512);
                for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((s + i / 512) * 31 + i);
                ASSERT_EQ(NT_ReadWrite(letter(), s, kChunk, data.data(), 0, 0, 0), 0);
                original_.push_back(data);
            }
    }
    void expectRegionsHold(const std::vector<TTestRegion>& regions, const char* what) {
        size_t chunk = 0;
        for (const TTestRegion& r : regions)
            for (uint32_t s = r.First; s < r.End; s += kChunk) {
                std::vector<uint8_t> data(kChunk * 512);
                ASSERT_EQ(NT_ReadWrite(letter(), s, kChunk, data.data(), 1, 0, 0), 0);
                EXPECT_EQ(data, original_.at(chunk++)) << what << ": sector " << s;
            }
    }
    // The first sectors of the pattern writes the drive saw.
    std::set<uint32_t> writtenSectors() {
        std::set<uint32_t> out;
        for (const auto& e : drive().log())
            if (e.cdb[0] == kWrite10 && e.status == 0 && e.transportError == 0)
                out.insert(uint32_t(e.cdb[2]) << 24 | uint32_t(e.cdb[3]) << 16 | uint32_t(e.cdb[4]) << 8 | e.cdb[5]);
        return out;
    }
    int headTail() {
        return ReadWriteHeadTail(letter(), capacity(), 1, 0, slot().FlashDetail.ChipSizeMB, 0, &slot().ErrCode,
                                 &slot(), &sectorsPerBlock_);
    }

    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    fs::path dir_;
    plat::storage::EmulatorBackend* emulator_ = nullptr;
    std::unique_ptr<COnStart_A> sequencer_;
    std::vector<std::vector<uint8_t>> original_;
    uint32_t sectorsPerBlock_ = 0;
};

}  // namespace rwtest
