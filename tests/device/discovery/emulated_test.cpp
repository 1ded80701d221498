// The search on drives of the controller emulator: what the emulated backend reports of each
// letter becomes the registry's storage keys, and the search groups the letters from them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "records/globals.h"
#include "device/discovery.h"
#include "device/info_pages.h"
#include "device/protocol.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/sys/clock.h"

namespace {
namespace fs = std::filesystem;

// Each test calls attach() first, since the backend and the emulator pointer exist only after it.
// The virtual clock is declared before the ScopedClock that refers to it, so it is also destroyed
// after it.
class EmulatedDiscovery : public ::testing::Test {
protected:
    // The process id in the folder name keeps parallel runs apart, and clearing the folder first
    // stops drive state from an earlier attach() reaching the new backend. The raw pointer has to
    // be taken before the move, because installBackend receives the ownership.
    void attach(int count) {
        folder_ = fs::temp_directory_path() / ("txk-discovery-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        auto backend = std::make_unique<emu::EmulatorBackend>(folder_.string(), count);
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
    }
    // The backend is uninstalled before its folder is deleted. SkipICCheck is global and would
    // outlive the test, so it goes back to 0 for the next one.
    ~EmulatedDiscovery() override {
        plat::storage::installBackend(nullptr);
        fs::remove_all(folder_);
        ParameterData.SkipICCheck = 0;
    }
    emu::Drive& drive(int i) { return emulator_->farm().drive(i); }

    // Changes a drive's own information block and plugs it in again.
    void changeBlock(int i, uint32_t offset, const void* bytes, std::size_t length) {
        // The copy has no bounds check: offset plus length must stay inside the information block.
        drive(i).adjust([&](emu::DriveState& s) { std::memcpy(s.infoBlock.data() + offset, bytes, length); });
        drive(i).replug();
    }

    // Joins the letters in the order the slot stores them, so a slot holding D and E gives "DE".
    std::string letters(const TSlotData& slot) {
        std::string text;
        for (int i = 0; i < slot.LetterCount; ++i) text += static_cast<char>(slot.DriveLetters[i]);
        return text;
    }

    TSlotTable table;

private:
    fs::path folder_;
    emu::EmulatorBackend* emulator_ = nullptr;
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
};

TEST_F(EmulatedDiscovery, FactoryDrivesBecomeOneSlotEach) {
    attach(4);
    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    ASSERT_EQ(table.Count, 4);
    for (int i = 0; i < 4; ++i) {
        // Drive i sits at letter 'D' + i, so the fourth drive is expected at "G" and slot i holds
        // drive i.
        EXPECT_EQ(letters(table.Slots[i]), std::string(1, static_cast<char>('D' + i)));
        EXPECT_EQ(table.Slots[i].LunOfLetter[0], 0);
    }
    EXPECT_STRNE(DeviceEntryList[0].DeviceId, DeviceEntryList[1].DeviceId);
}

TEST_F(EmulatedDiscovery, ACdRomAndRemovableSplitIsOneSlotWithTwoLetters) {
    attach(2);
    uint8_t page[kInfoPageLength];
    ASSERT_EQ(NT_ReadInfoBlock('D', nullptr, page), 0);
    page[proto::info::kMode] = 0x15;
    // The size is stored with its most significant byte first: 0x00008000 is 32768.
    const uint8_t firstArea[4] = {0x00, 0x00, 0x80, 0x00};  // 32768 sectors of CD-ROM
    std::memcpy(page + proto::info::kPublicSize, firstArea, 4);
    ASSERT_EQ(NT_WriteInfoBlock('D', page), 0);
    // The replug comes after the write and before the search, so the search meets the drive with
    // its changed mode and size.
    drive(0).replug();

    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    ASSERT_EQ(table.Count, 2);
    // The two-letter slot may be the first or the second, so it is picked by its letter count.
    const TSlotData& split = table.Slots[0].LetterCount == 2 ? table.Slots[0] : table.Slots[1];
    ASSERT_EQ(split.LetterCount, 2);
    // Two LUNs that are not negative add up to 1 only as 0 and 1, so this checks both without
    // fixing which letter has which.
    EXPECT_EQ(split.LunOfLetter[0] + split.LunOfLetter[1], 1) << "LUN 0 and LUN 1";
    EXPECT_LT(split.DriveLetters[0], split.DriveLetters[1]);
}

TEST_F(EmulatedDiscovery, IdenticalDrivesWithoutSerialNumbersStayTwoSlots) {
    attach(2);
    const uint8_t noSerial = 0;
    changeBlock(0, proto::info::kSerialSwitch, &noSerial, 1);
    changeBlock(1, proto::info::kSerialSwitch, &noSerial, 1);
    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    ASSERT_EQ(table.Count, 2);
    EXPECT_STRNE(DeviceEntryList[0].DeviceId, DeviceEntryList[1].DeviceId);
    // On Windows an instance identifier with '&' as its second character was made up by the system
    // and is not a serial number of the device.
    EXPECT_EQ(DeviceEntryList[0].DeviceId[1], '&') << "a generated instance";
}

// A customer's identity may hold characters a storage key name carries as '_' (non-ASCII,
// separators): the drive is still found and gets its identifier.
TEST_F(EmulatedDiscovery, ADriveWhoseInquiryTextsHoldCharactersOutsideKeyNamesIsFound) {
    // Each text fills its inquiry field exactly, padding included: 16 bytes for the product, 8 for
    // the vendor and 4 for the revision. strlen() therefore replaces the whole old text.
    struct Case {
        uint32_t offset;
        const char* text;
    } cases[] = {
        {proto::info::kInquiryProduct, "Flash D\xc3\xafsk     "},
        {proto::info::kInquiryProduct, "Disk#1,Pro\\2    "},
        {proto::info::kInquiryVendor, "Acm\xe9    "},
        {proto::info::kInquiryRevision, "1,0\x7f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        attach(2);
        changeBlock(1, c.offset, c.text, std::strlen(c.text));
        // These are EXPECT checks so that a failing case still reaches the uninstall below and the
        // remaining cases run. The size test guards the two list accesses that follow.
        EXPECT_EQ(FindDevices(&table, 1, "", nullptr), 0);
        EXPECT_EQ(table.Count, 2);
        if (DeviceEntryList.size() == 2) {
            EXPECT_STRNE(DeviceEntryList[0].DeviceId, DeviceEntryList[1].DeviceId);
        }
        // The next attach() deletes the folder, so the backend that uses it has to go first.
        plat::storage::installBackend(nullptr);
    }
}

TEST_F(EmulatedDiscovery, ADriveInBurnerModeGetsItsBurnerIdentifier) {
    attach(2);
    changeBlock(1, proto::info::kInquiryProduct, "K457 FW BURNER  ", 16);
    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    ASSERT_EQ(table.Count, 2);
    // The identifier is built from the drive's letter. Drive 1 is at E, so "BURNER_E" is expected.
    const std::string burner = "BURNER_" + letters(table.Slots[1]);
    EXPECT_EQ(std::string(DeviceEntryList[1].DeviceId), burner);
    EXPECT_EQ(table.Slots[1].LunOfLetter[0], 0);
}

TEST_F(EmulatedDiscovery, AnotherControllerEndsTheCheckedSearch) {
    attach(2);
    const uint8_t otherCode[2] = {0x04, 0x56};
    changeBlock(1, proto::info::kControllerCode, otherCode, 2);
    // One foreign controller ends the whole search: drive 0 would pass, yet the table is left
    // empty. With 0 as the second argument the controller check is off and both drives are listed.
    EXPECT_EQ(FindDevices(&table, 1, "", nullptr), 15);
    EXPECT_EQ(table.Count, 0);
    EXPECT_EQ(FindDevices(&table, 0, "", nullptr), 0);
    EXPECT_EQ(table.Count, 2);
}

TEST_F(EmulatedDiscovery, TheAlternativeSignatureIsSentTheVendorCommand) {
    attach(1);
    drive(0).adjust([](emu::DriveState& s) { std::memcpy(s.inquirySignature.data(), "FFAP1234", 8); });
    // Clearing the log here makes the count below cover only commands sent from the search
    // onwards.
    drive(0).clearLog();
    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    EXPECT_EQ(table.Count, 1);
    int vendor1D = 0;
    // The comparison adds 1 for a command starting 06 1D and 0 for others, so the sum is the
    // number of vendor commands sent.
    for (const emu::LogEntry& e : drive(0).log()) vendor1D += e.cdb[0] == 0x06 && e.cdb[1] == 0x1D;
    EXPECT_EQ(vendor1D, 1);
}

TEST_F(EmulatedDiscovery, ADriveWithoutTheFamilySignatureIsLeftOut) {
    attach(2);
    drive(0).adjust([](emu::DriveState& s) { std::memcpy(s.inquirySignature.data(), "OTHER123", 8); });
    // Besides changing the revision, changeBlock() plugs the drive in again after its signature
    // was replaced.
    changeBlock(0, proto::info::kInquiryRevision, "1.00", 4);
    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    ASSERT_EQ(table.Count, 1);
}

}  // namespace
