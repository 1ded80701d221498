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

#include "records/globals.h"
#include "device/sector_io.h"
#include "device/timing_library.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/read_write/read_write_test.h"
#include "engine/read_write/test_pattern.h"
#include "tests/support/emulated_slot.h"
#include "records/build_info.h"

namespace rwtest {

namespace fs = std::filesystem;

constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint32_t kChunk = 64;

inline emu::Fault fault(emu::FaultKind kind, uint8_t opcode, int nth, int times = 1) {
    return slotfixture::faultOn(kind, opcode, nth, times);
}

// One factory-new emulated drive in slot 0, through the first test step, so the slot holds its
// pages, flash and capacity; the sequencer runs as the build runs it (QC in W6, production in W5).
class ReadWriteOnDrive : public slotfixture::EmulatedSlot {
public:
    // Production runs refresh the flash timing of the "INFO" page before the sector test.
    static void SetUpTestSuite() { ASSERT_EQ(LoadTimingLibrary(), 0); }
    void SetUp() override {
        EmulatedSlot::SetUp();
        ParameterData.TestOptions.Mode = 3;
        ParameterData.FC1 = 0x02;
        ParameterData.FC2 = 0x01;
        ReportFiles.SerialNumberFile = (dir_ / "PC.TXT").string();
        sequencer_ = std::make_unique<COnStart_A>(0, QCBuild ? 1 : 0);
        sequencer_->Options = ParameterData.TestOptions;
        sequencer_->LoadTestSettings();
        ASSERT_EQ(sequencer_->TestInit(), 0) << "ErrCode " << slot().ErrCode;
        drive().clearLog();
    }
    void TearDown() override {
        sequencer_.reset();
        EmulatedSlot::TearDown();
    }
    uint32_t capacity() { return slot().FlashCapacity; }

    // What the chunks of the regions hold before a test.
    enum class Content {
        kOwnBytes,    // every sector bytes of its own, so a restore to the wrong place shows
        kSomeUniform  // in turn: all zeros, all one value of the chunk's own, its own bytes, and
                      // one value but for the last byte
    };
    void fillRegions(const std::vector<TTestRegion>& regions, Content content = Content::kOwnBytes) {
        original_.clear();
        for (const TTestRegion& r : regions)
            for (uint32_t s = r.First; s < r.End; s += kChunk) {
                std::vector<uint8_t> data(kChunk * 512);
                for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((s + i / 512) * 31 + i);
                const size_t kind = content == Content::kOwnBytes ? 2 : original_.size() % 4;
                const auto value = static_cast<uint8_t>(0x80 | original_.size());
                if (kind == 0) std::fill(data.begin(), data.end(), 0);
                if (kind == 1 || kind == 3) std::fill(data.begin(), data.end(), kind == 1 ? value : 0xFF);
                if (kind == 3) data.back() = 0xFE;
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

    std::unique_ptr<COnStart_A> sequencer_;
    std::vector<std::vector<uint8_t>> original_;
    uint32_t sectorsPerBlock_ = 0;
};

}  // namespace rwtest
