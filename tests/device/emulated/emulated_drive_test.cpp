// The device layer against the controller emulator: the host's commands and the emulated
// controller agree on bytes, lengths and results.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "device/info_pages.h"
#include "device/sector_io.h"
#include "device/standard_commands.h"
#include "device/vendor_queries.h"
#include "device/volume_lock.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/sys/clock.h"

namespace {
namespace fs = std::filesystem;

// Sets up one emulated drive at letter D for each test. Clearing the folder before the backend is
// built makes the drive start factory-new, which the info page test relies on.
class EmulatedDriveTest : public ::testing::Test {
protected:
    EmulatedDriveTest() : folder_(fs::temp_directory_path() / ("txk-dev-emu-" + std::to_string(::getpid()))) {
        fs::remove_all(folder_);
        auto backend = std::make_unique<emu::EmulatorBackend>(folder_.string(), 1);
        // The pointer is taken before the move because the backend's ownership passes to
        // installBackend. It is usable only until the destructor uninstalls the backend.
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
    }
    ~EmulatedDriveTest() override {
        plat::storage::installBackend(nullptr);
        fs::remove_all(folder_);
    }
    emu::Drive& drive() { return emulator_->farm().drive(0); }

    static constexpr uint8_t kLetter = 'D';
    fs::path folder_;
    emu::EmulatorBackend* emulator_;
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
};

TEST_F(EmulatedDriveTest, StandardCommandsComplete) {
    uint8_t inquiry[44], sense[18], mode[18];
    EXPECT_EQ(NT_Inquiry(kLetter, inquiry), 0);
    EXPECT_EQ(NT_TestUnitReady(kLetter, sense), 0);
    EXPECT_EQ(NT_ModeSense(kLetter, mode), 0);
    uint32_t blocks = 0;
    uint16_t size = 0;
    EXPECT_EQ(NT_GetCapacity(kLetter, &blocks, &size), 0);
    EXPECT_GT(blocks, 0u);
    EXPECT_EQ(size % 512, 0);
}

TEST_F(EmulatedDriveTest, VerifiedWritesInBothForms) {
    std::vector<uint8_t> data(128 * 512);
    // The pattern wraps at a byte, so i = 20 gives 260 - 256 = 4. As 13 is odd, every byte value
    // occurs once in each 256 bytes.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
    EXPECT_EQ(WriteVerify(kLetter, 256, 128, data.data(), 0, 0, 0, nullptr), 0);
    // The sixth argument selects the other form of the verified write; both have to succeed on the
    // same data.
    EXPECT_EQ(WriteVerify(kLetter, 4096, 128, data.data(), 0, 1, 0, nullptr), 0);
    emu::Fault flip;
    flip.kind = emu::FaultKind::kFlipBits;
    flip.opcode = 0x28;
    // Opcode 0x28 is READ(10), so the data is spoilt on its way back and not when written. Byte
    // 700 is byte 188 of the second sector, inside the 1024 bytes of the two-sector transfer, so
    // the comparison fails with 18.
    flip.flipOffset = 700;
    drive().addFault(flip);
    EXPECT_EQ(WriteVerify(kLetter, 256, 2, data.data(), 0, 0, 0, nullptr), 18);
}

TEST_F(EmulatedDriveTest, QueryRetriesAStatusThenSucceeds) {
    emu::Fault busy;
    busy.opcode = 0x06;
    busy.subcode = 0x56;
    busy.status = 0x08;
    // The command is answered with status 0x08, the SCSI BUSY status, twice and succeeds on the
    // third attempt.
    busy.times = 2;
    drive().addFault(busy);
    uint8_t flashId[512];
    EXPECT_EQ(NT_GetFlashExtendID(kLetter, flashId), 0);
    // Two pauses of 100 ms lie between three attempts. The virtual clock adds them up without real
    // waiting.
    EXPECT_EQ(clock_.sleptMs(), 200u);
}

TEST_F(EmulatedDriveTest, LockedVolumeTakesTransfersOnItsHandle) {
    DeviceHandle locked;
    ASSERT_EQ(OpenLockVolume(kVolumeByLetter, kLetter, locked), 0);
    DeviceHandle other;
    // While the first handle holds the lock, a second lock attempt gives 3.
    EXPECT_EQ(OpenLockVolume(kVolumeByLetter, kLetter, other), 3);
    std::vector<uint8_t> data(8 * 512, 0x3C);
    // The transfer is given the locking handle, so it goes through the owner of the lock.
    EXPECT_EQ(WriteVerify(kLetter, 64, 8, data.data(), 0, 0, 0, &locked), 0);
    EXPECT_EQ(UnlockCloseVolume(kVolumeByLetter, locked), 0);
    // Locking again succeeds only because the first handle released the volume.
    EXPECT_EQ(OpenLockVolume(kVolumeByLetter, kLetter, other), 0);
    EXPECT_EQ(UnlockCloseVolume(kVolumeByLetter, other), 0);
}

TEST_F(EmulatedDriveTest, ModeByteOfTheInfoPage) {
    EXPECT_EQ(NT_SetInfoModeByte(kLetter, 3), 2);  // a factory-new drive has no "INFO" page
    uint8_t page[528] = {};
    // With the signature in place the written page counts as an "INFO" page, so the call that gave
    // 2 above now succeeds.
    std::memcpy(page + proto::info::kSignature, proto::kSignature, proto::kSignatureLength);
    // A non-zero byte is planted here to show that setting the mode byte also clears byte 505.
    page[505] = 0x77;
    ASSERT_EQ(NT_WriteInfoBlock(kLetter, page), 0);
    EXPECT_EQ(NT_SetInfoModeByte(kLetter, 3), 0);
    ASSERT_EQ(NT_ReadInfoBlock(kLetter, proto::kPageInfo, page), 0);
    EXPECT_EQ(page[proto::info::kMode], 3);
    EXPECT_EQ(page[505], 0);
}

}  // namespace
