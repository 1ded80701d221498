// A slot whose factory-new drive is to be preformatted, with the timing library beside the test
// program bound as the programs bind it.
#pragma once

#include <cstring>

#include "device/protocol.h"
#include "device/timing_library.h"
#include "engine/sequencer/on_start_a.h"
#include "tests/engine/preformat/slot_on_drive.h"

namespace preformattest {

class PreformatOnDrive : public slottest::SlotOnDrive {
public:
    void SetUp() override {
        SlotOnDrive::SetUp();
        ParameterData.DoPreformatTest = 1;
        ReplugRequested = 0;
        ASSERT_EQ(LoadTimingLibrary(), 0);
    }
    void TearDown() override {
        FreeTimingLibrary();
        SlotOnDrive::TearDown();
    }
    int preformat(uint8_t qc = 0) {
        COnStart_A sequencer(0, qc);
        return sequencer.OnPrefomat();
    }
    // Changes the controller's own information block, as a firmware update would, and plugs the
    // drive in again.
    void infoBlock(const std::function<void(emu::Page&)>& change) {
        drive().adjust([&](emu::DriveState& s) { change(s.infoBlock); });
        drive().replug();
        fillSlot();
    }
    // The one format command sent.
    emu::LogEntry formatCommand() {
        auto sent = this->sent(proto::kOpVendor, proto::kSubPreformat);
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? emu::LogEntry{} : sent.back();
    }
    static uint16_t word0(const emu::LogEntry& e) {
        return e.cdb[6] == proto::kPreformatWordTag ? static_cast<uint16_t>(e.cdb[7] << 8 | e.cdb[8]) : 0;
    }
    uint32_t formattedBlocks() {
        const emu::DriveState state = drive().state();
        const emu::Page& rd = *state.page(proto::kPageRd);
        return rd[proto::rd::kBlocksPerCe] | rd[proto::rd::kBlocksPerCe + 1] << 8;
    }
};

}  // namespace preformattest
