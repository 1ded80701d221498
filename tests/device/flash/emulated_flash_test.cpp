// Flash identification and timing on a factory-new emulated drive: what the emulator reports and
// what the stand-in timing library knows fit together.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include <unistd.h>

#include "records/slot_data.h"
#include "device/controller_codes.h"
#include "device/flash_detail.h"
#include "device/flash_timing.h"
#include "device/info_pages.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/sys/clock.h"
#include "tests/device/flash/timing_fixture.h"

namespace {
namespace fs = std::filesystem;

// Provides factory-new drives at letters D to K, on top of the parameter file and buffers of
// TimingFixture. The folder has a default initialiser, so it is known before the constructor body
// uses it.
class EmulatedFlash : public TimingFixture {
protected:
    static constexpr int kDrives = 8;
    EmulatedFlash() {
        fs::remove_all(folder_);
        auto backend = std::make_unique<emu::EmulatorBackend>(folder_.string(), kDrives);
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
    }
    ~EmulatedFlash() override {
        plat::storage::installBackend(nullptr);
        fs::remove_all(folder_);
    }

    fs::path folder_ = fs::temp_directory_path() / ("txk-flash-" + std::to_string(::getpid()));
    emu::EmulatorBackend* emulator_;
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
};

// The fields of the packed record are read by value: a reference to one may be misaligned.
TEST_F(EmulatedFlash, AFactoryDriveIsIdentifiedAndItsTimingFound) {
    TSlotData slot;
    ASSERT_EQ(getFlashDetails('D', &slot.FlashDetail), 0);
    EXPECT_EQ(slot.FlashDetail.Maker, 0xEC);
    EXPECT_EQ(slot.FlashDetail.ChipEnables, 1);
    EXPECT_EQ(uint32_t{slot.FlashDetail.UnitSectors}, 256u);
    EXPECT_EQ(uint32_t{slot.FlashDetail.ChipSizeMB}, 1024u);

    ASSERT_EQ(NT_ReadInfoBlock('D', nullptr, slot.InfoPage), 0);
    // The timing lookup takes the firmware information as a separate argument, so its 8 bytes are
    // copied out of the information block, from byte 148, before the call.
    std::memcpy(slot.FirmwareInfo, slot.InfoPage + 148, 8);
    // No keys are set in the parameter file, so nothing in it overrides the timing found for the
    // part.
    advanced("");
    EXPECT_EQ(GetMPFlashTiming(ControllerCodeK461, slot.FirmwareInfo, &slot.FlashDetail, slot.InfoPage, slot.RdPage,
                               block.data(), path),
              0);
    EXPECT_EQ(block[0xF4], 0x30) << "the record of the factory part";
}

TEST_F(EmulatedFlash, AnRdPageWithoutItsMarkIsRefused) {
    // The page has to start with 0xA5. With 0xA4 the identification stops with 18.
    emulator_->farm().drive(0).adjust([](emu::DriveState& s) { s.pages["RD"][0] = 0xA4; });
    TFlashDetail detail;
    EXPECT_EQ(getFlashDetails('D', &detail), 18);
}

TEST_F(EmulatedFlash, TheCodeByteOfTheStatusReplyIsKept) {
    emulator_->farm().drive(0).adjust([](emu::DriveState& s) { s.statusCodeByte = 3; });
    TFlashDetail detail;
    // The emulated reply carries 3 in place of the usual code, and the identification accepts it
    // and passes it on unchanged.
    ASSERT_EQ(getFlashDetails('D', &detail), 0);
    EXPECT_EQ(detail.ControllerCode, 3);
}

TEST_F(EmulatedFlash, SlotsIdentifyTheirFlashAndTimingAtTheSameTime) {
    // The parameter file is written once before the threads start, because they all read the same
    // path.
    advanced("");
    // Starting from -1 makes a result that no worker stored differ from the expected 0.
    std::vector<int> results(kDrives, -1);
    std::vector<std::thread> workers;
    for (int i = 0; i < kDrives; ++i)
        workers.emplace_back([this, i, &results] {
            // Each worker has its own slot and output block and stores into its own element of
            // results, so the test needs no lock.
            TSlotData slot;
            const uint8_t letter = static_cast<uint8_t>('D' + i);
            int r = getFlashDetails(letter, &slot.FlashDetail);
            // Later steps run only while r is 0, so the code of the first failing step is the one
            // kept.
            if (r == 0) r = NT_ReadInfoBlock(letter, nullptr, slot.InfoPage);
            uint8_t temp[kTempBlockLength] = {};
            if (r == 0)
                r = GetMPFlashTiming(ControllerCodeK461, slot.FirmwareInfo, &slot.FlashDetail, slot.InfoPage,
                                     slot.RdPage, temp, path);
            results[i] = r == 0 && temp[0xF4] == 0x30 ? 0 : r;
        });
    // All workers must be joined before results is read, as they write to it by reference.
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(results, std::vector<int>(kDrives, 0));
}

}  // namespace
