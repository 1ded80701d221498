/*
 * Checks DevDoWriteInfo, which builds the "INFO" page, sends it with the configuration record as
 * one block, and reads the pages back to compare them. The mask chooses what goes into the page:
 * 0x01 the timing, 0x02 the customer data, 0x04 the serial number together with the hidden header,
 * and 0x10 two marker bytes. The header callback runs before the drive is written, so a refusal
 * there leaves the drive as it was. Once the write is done, a failed check no longer takes it
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device/controller_codes.h"
#include "device/protocol.h"
#include "device/timing_library.h"
#include "engine/domain/default_info_page.h"
#include "engine/domain/domain_translation.h"
#include "engine/domain/info_write.h"
#include "tests/engine/domain/domain_device.h"
#include "tests/engine/domain/information_settings.h"
#include "tests/engine/serial_number/serial_fixture.h"
#include "tests/support/emulated_slot.h"

namespace {

using slotfixture::faultOn;
using slotfixture::statusOn;
using S = TCustomerInfoStrings;

constexpr uint8_t kVendor = proto::kOpVendor;

std::vector<uint8_t> bytesOf(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}

// A drive whose firmware takes over the record written: its "IF2R" page already holds it.
class InfoWrite : public slotfixture::EmulatedSlot {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LoadTimingLibrary(), 0); }
    void SetUp() override {
        EmulatedSlot::SetUp();
        slot().IcId = ControllerCodeK461;
        ParameterData.DomainLayout.Mode = 8;
        writeParameters("[Customize Info]\n");
        domaintest::useInformationSettings(dir_);
        // The serial number depends on the date, so the clock is fixed; one test below moves it to
        // a year that gives none.
        clock_.setUtc(serialtest::kSaturday7March2026);
        adapters_.tables = serialtest::oneEthernetAdapter();

        TDomainLayout layout;
        layout.DomainCount = 2;
        layout.DomainKinds[0] = 1;
        layout.DomainIds[0] = 5;
        layout.DomainSectors[0] = 64;
        layout.DomainKinds[1] = 2;
        layout.DomainIds[1] = 6;
        ASSERT_EQ(DevTranslateU3Cfg2MatTable(domaintest::deviceOf(1000000, 256), layout, &record_, 0, 6), 0);
        // SwapConfigRecord works in place, so it gets a copy: record_ stays in host order for the
        // call, and device_ is what the drive should hold.
        device_ = record_;
        SwapConfigRecord(reinterpret_cast<uint8_t*>(&device_));
        drive().adjust([this](emu::DriveState& s) {
            emu::Page page{};
            std::memcpy(page.data(), &device_, sizeof device_);
            s.pages[proto::kPageIf2r] = page;
        });
    }
    void TearDown() override {
        // These settings are global and would otherwise reach the next test.
        ReportFiles.SerialNumberFile.clear();
        BuildInfo.VersionPatch = 0;
        ParameterData.Reset();
        EmulatedSlot::TearDown();
    }

    int run(uint32_t mask, int headerResult = 0) {
        return DevDoWriteInfo(slot(), letter(), record_, ParameterData.DomainLayout.Mode, &lock_, 0, mask,
                              [&](uint8_t, const uint8_t* block) {
                                  // Keeps a copy of the block, since the pointer is only known to
                                  // be good during the call.
                                  headers_.push_back(bytesOf(block, proto::kPagePairWriteLength));
                                  return headerResult;
                              });
    }
    std::vector<uint8_t> stored(const char* name) {
        // A copy of the state, so the page reference below stays valid until the bytes are copied
        // out.
        const emu::DriveState state = drive().state();
        const auto& page = state.pages.at(name);
        return {page.begin(), page.begin() + proto::kPageWriteLength};
    }
    // Information writes the drive carried out.
    int pairWrites() {
        int n = 0;
        for (const auto& e : drive().log())
            n += e.cdb[0] == kVendor && e.cdb[1] == proto::kSubWriteInfoBlock && e.cdb[2] == proto::kWriteInfoPair &&
                 e.status == 0 && e.transportError == 0;
        return n;
    }

    TMatTable record_{};
    TMatTable device_{};
    serialtest::FakeAdapters adapters_;
    // Has to be declared after adapters_: members are destroyed in reverse order, so the table is
    // out of use before it goes.
    plat::ScopedNetworkAdapterTable useAdapters_{adapters_};
    plat::RecursiveLock lock_;
    std::vector<std::vector<uint8_t>> headers_;
};

TEST_F(InfoWrite, MaskZeroSendsTheDefaultPageAndTheRecord) {
    BuildInfo.VersionPatch = 9;
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(slot().ErrCode, 0);
    std::vector<uint8_t> expected(DefaultDomainInfoPage.begin(), DefaultDomainInfoPage.end());
    // These four bytes are set even with mask 0. Byte 141 follows the patch number and byte 172
    // the layout mode, 8 from SetUp().
    expected[141] = 9;
    expected[142] = 4;
    expected[143] = 1;
    expected[172] = 8;
    EXPECT_EQ(stored(proto::kPageInfo), expected);
    EXPECT_EQ(stored(proto::kPageIf2f), bytesOf(&device_, sizeof device_));
    EXPECT_EQ(slot().SerialText, proto::domain::kDefaultSerialText);
    EXPECT_TRUE(headers_.empty());
    // Counts one write for both pages, because they go out as a single block.
    EXPECT_EQ(pairWrites(), 1);
}

// The serial text is the drive's whole serial number, as long as its descriptor says.
TEST_F(InfoWrite, TheFullWriteCarriesTimingCustomerDataAndSerialNumber) {
    struct Case {
        uint32_t mask;
        bool markers;
    } cases[] = {{0x07, false}, {0x17, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        headers_.clear();
        ASSERT_EQ(run(c.mask), 0) << slot().ErrCode;
        const std::vector<uint8_t> info = stored(proto::kPageInfo);
        EXPECT_EQ(info[8] | info[9] << 8, 0x1234);
        EXPECT_EQ(info[204] | info[205] << 8, 0x1111);
        // A string descriptor's length counts its own 2 leading bytes and 2 for each of the 20
        // characters: 42.
        EXPECT_EQ(info[96], 2 + 2 * 20);
        std::string serial;
        // The first 12 characters fill the low bytes of 12 two-byte units, and the other 8 go into
        // the high bytes of the first units. Character 0 is at 98, 11 at 120, 12 at 99 and 19 at
        // 113.
        for (int i = 0; i < 20; ++i) serial += char(info[98 + 2 * (i % 12) + i / 12]);
        EXPECT_EQ(slot().SerialText, serial);
        EXPECT_EQ(serial.substr(0, 4), "AB12");
        // Without the 0x10 bit this only asks that the two markers are not both present.
        EXPECT_EQ(info[274] == 0x7D && info[300] == 1, c.markers);
        // The hidden area gets the very block the drive got.
        ASSERT_EQ(headers_.size(), 1u);
        std::vector<uint8_t> both = info;
        const std::vector<uint8_t> record = stored(proto::kPageIf2f);
        both.insert(both.end(), record.begin(), record.end());
        EXPECT_EQ(headers_[0], both);
        EXPECT_EQ(record, bytesOf(&device_, sizeof device_));
    }
}

TEST_F(InfoWrite, FailsWithTheStepsIds) {
    // The count covers information-block reads alone. With mask 0 no such read comes before the
    // write, so 1 is "INFO", 2 is "IF2F" and 3 is "IF2R", all from the check afterwards.
    auto flip = [](int nth, uint32_t offset) {
        emu::Fault f = faultOn(emu::FaultKind::kFlipBits, kVendor, nth);
        f.subcode = proto::kSubReadInfoBlock;
        f.flipOffset = offset;
        return f;
    };
    struct Case {
        const char* name;
        uint32_t mask;
        std::optional<emu::Fault> fault;
        int headerResult;
        int result;
        uint16_t error;
        // True from the first read-back on: results 7 to 11 come after the drive has carried out
        // the write.
        bool written;
    } cases[] = {
        {"timing: information block refused", 0x01, statusOn(kVendor, proto::kSubReadInfoBlock), 0, 1, 3033, false},
        {"hidden header refused", 0x04, {}, 1, 5, 3037, false},
        {"write refused", 0x00, statusOn(kVendor, proto::kSubWriteInfoBlock), 0, 6, 3036, false},
        {"INFO unreadable", 0x00, statusOn(kVendor, proto::kSubReadInfoBlock, 1), 0, 7, 3034, true},
        {"IF2F unreadable", 0x00, statusOn(kVendor, proto::kSubReadInfoBlock, 2), 0, 8, 3034, true},
        {"INFO reads otherwise", 0x00, flip(1, 100), 0, 9, 3037, true},
        {"IF2F reads otherwise", 0x00, flip(2, 511), 0, 9, 3037, true},
        {"IF2R unreadable", 0x00, statusOn(kVendor, proto::kSubReadInfoBlock, 3), 0, 10, 3034, true},
        {"IF2R holds another record", 0x00, flip(3, 131), 0, 11, 3037, true},
        // Only the first 132 bytes of the record in force are compared.
        {"IF2R differs behind byte 131", 0x00, flip(3, 132), 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive().clearFaults();
        drive().clearLog();
        if (c.fault) strike(*c.fault);
        slot().ErrCode = 0;
        EXPECT_EQ(run(c.mask, c.headerResult), c.result);
        EXPECT_EQ(slot().ErrCode, c.error);
        // The log is cleared for each case, so this counts that case's writes alone.
        EXPECT_EQ(pairWrites(), c.written ? 1 : 0);
    }
}

// Both failures come before the header callback and the write, so neither the hidden area nor the
// drive gets a block.
TEST_F(InfoWrite, CustomerDataAndSerialNumberFailuresWriteNothing) {
    ParameterData.CustomerInfo[S::UsbVid] = "x";
    EXPECT_EQ(run(0x02), 2);
    EXPECT_EQ(slot().ErrCode, 3131);
    ParameterData.CustomerInfo[S::UsbVid] = "0x1234";
    clock_.setUtc(1136073600);  // 2006: no serial number
    slot().ErrCode = 0;
    // Only the serial number is asked for, so the result 3 cannot come from the customer data.
    EXPECT_EQ(run(0x04), 3);
    EXPECT_EQ(slot().ErrCode, 3008);
    EXPECT_TRUE(headers_.empty());
    EXPECT_EQ(pairWrites(), 0);
}

}  // namespace
