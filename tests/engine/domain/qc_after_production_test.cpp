#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "device/protocol.h"
#include "device/security_commands.h"
#include "device/security_sequences.h"
#include "emulator/flash_image.h"
#include "tests/engine/domain/domain_sequence_fixture.h"

namespace {

using domaintest::kHiddenRequest;
using domaintest::layoutOf;

TDomainLayout modeEight() {
    TDomainLayout layout = layoutOf(8, {{1, 5, kHiddenRequest}, {2, 6, 0}});
    layout.DomainSectors[2] = 499712;  // the public part
    return layout;
}

struct Build {
    const char* name;
    TDomainLayout layout;
    const char* settings;  // more lines of [Configuration]
};

// A drive that the production sequence built, checked by a whole QC run of a fresh sequencer,
// as the QC program runs it after the drive has been plugged in again.
class QcAfterProduction : public domaintest::DomainSequence {
public:
    using DomainSequence::drive;
    using DomainSequence::letter;
    using DomainSequence::strike;

protected:
    void useAes(bool on) {
        ParameterData.AesMode = on ? 3 : 0;
        ParameterData.AesEnable = on ? 1 : 0xFF;
    }
    // The production sequence of this build on the drive; keyFlag 0x10 for converted settings.
    void produce(const Build& build, uint8_t keyFlag = 0x10) {
        writeParameters(std::string("[Configuration]\nMBR=1\n") + build.settings);
        ParameterData.VolumeLabel = "PUBLIC";
        ParameterData.PrivacyVolumeLabel = "PRIVATE";
        ParameterData.SourceFolder = "pub";
        writeFile("pub/hello.txt", "public bytes");
        TCustomerInfoStrings& texts = ParameterData.CustomerInfo;
        texts[TCustomerInfoStrings::Manufacturer] = texts[TCustomerInfoStrings::ManufacturerAgain] = "MAKER";
        texts[TCustomerInfoStrings::ProductAgain] = "DOMAIN DISK";
        texts[TCustomerInfoStrings::InquiryVersion] = "1.00";
        texts[TCustomerInfoStrings::FirmwareVersion] = "NCMP";  // QC only: what the drive's firmware is
        texts[TCustomerInfoStrings::Year] = texts[TCustomerInfoStrings::Month] = "255";
        texts[TCustomerInfoStrings::Day] = "255";
        // The security flags as the loader derives them from the AES and key settings.
        ParameterData.SecurityFlags = (ParameterData.AesMode != 0 ? (ParameterData.AesMode & 3) | 4 : 0) | keyFlag;
        ParameterData.FC1 = 0x02;
        ParameterData.FC2 = proto::sec::kDomainFamilyCode;
        COnStart& production = prepare(build.layout);
        production.MbrOption = 1;  // as the parameter file's "MBR" gives it
        ASSERT_EQ(production.DoMPTest(&serialLock_, &keyLock_), 0) << slot().ErrCode;
        drive().replug();
        fillSlot();
    }
    // The whole QC run: 0, or TestItem << 8 | the failing step's number.
    int qc() {
        slot().ErrCode = 0;
        qc_ = std::make_unique<COnStart>(0, 1);
        return qc_->OnStart(&serialLock_, &keyLock_);
    }
    std::unique_ptr<COnStart> qc_;
};

const Build kBuilds[] = {
    {"mode 3", layoutOf(3, {{1, 5, kHiddenRequest}, {2, 6, 0}}), ""},
    {"mode 7", layoutOf(7, {{1, 5, kHiddenRequest}, {2, 6, 204800}, {2, 6, 0}}), "Removable Write Protect=1\n"},
    {"mode 21", layoutOf(21, {{1, 5, kHiddenRequest}, {2, 6, 0}, {3, 10, 4096}}), ""},
    {"mode 25", layoutOf(25, {{1, 5, kHiddenRequest}, {2, 6, 0}, {3, 10, 4096}}), ""},
    {"mode 8", modeEight(), ""},
};

TEST_F(QcAfterProduction, EveryBuiltDrivePasses) {
    for (const bool aes : {false, true}) {
        SCOPED_TRACE(aes ? "AES on" : "AES off");
        for (const Build& build : kBuilds) {
            SCOPED_TRACE(build.name);
            TearDown();
            SetUp();
            useAes(aes);
            writeFile("cd.iso", std::string(3000, 'C'));
            ParameterData.CdromImage = "cd.iso";
            produce(build);
            EXPECT_EQ(qc(), 0) << std::hex << slot().ErrCode;
        }
    }
}

TEST_F(QcAfterProduction, OldSettingsMakeNoDeviceKeyAndQcProvesNone) {
    ParameterData.SettingsConverted = 0;
    produce(kBuilds[0], 0);
    EXPECT_EQ(qc(), 0) << std::hex << slot().ErrCode;
}

// One change to a built drive in layout mode 7 (AES on, LUN 1 write-protected, a hidden image)
// fails QC with the step's code.
TEST_F(QcAfterProduction, OneChangeToABuiltDriveFailsItsStep) {
    namespace rec = proto::record;
    using Change = std::function<void(QcAfterProduction&)>;
    auto inForce = [](uint32_t offset, uint8_t mask) -> Change {
        return [=](QcAfterProduction& t) {
            t.drive().adjust([=](emu::DriveState& s) { s.pages[proto::kPageIf2r][offset] ^= mask; });
        };
    };
    auto found = [](const char* page, uint32_t offset, uint8_t mask) -> Change {
        return [=](QcAfterProduction& t) {
            t.drive().adjust([=](emu::DriveState& s) { s.pages[page][offset] ^= mask; });
        };
    };
    struct Case {
        const char* name;
        Change change;
        int reported;
        uint16_t code;
    } cases[] = {
        {"recorded layout mode", found(proto::kPageInfo, proto::info::kMode, 0x01), 0x1B02, 3052},
        {"recorded AES mode", found(proto::kPageIf2f, 129, 0x01), 0x1B04, 3200},
        {"recorded key flag", found(proto::kPageIf2f, 129, 0x10), 0x1B06, 3216},
        // The first step reads the report too; the second read is the domain check's.
        {"a CD-ROM reported as LUN 1",
         [](QcAfterProduction& t) {
             emu::Fault f;
             f.kind = emu::FaultKind::kFlipBits;
             f.opcode = proto::kOpSecurity;
             f.subcode = proto::sec::kReadInfo;
             f.nth = 2;
             f.flipOffset = proto::sec::kInfoFirstEntry + proto::sec::kInfoEntryLength + proto::sec::kInfoEntryKind;
             f.flipMask = 0x01;
             t.strike(f);
         },
         0x1B08, 3209},
        {"retry count held", inForce(rec::kNumberRetries + 3, 0x01), 0x1904, 3218},
        {"size of domain 1", inForce(rec::kDomainSizes + 4 + 2, 0x10), 0x1B13, 3083},
        {"hidden image",
         [](QcAfterProduction& t) {
             uint8_t sector[512];
             ASSERT_EQ(NT_SecReadSectors(t.letter(), 16, 1, 0, sector), 0);
             sector[7] ^= 1;
             ASSERT_EQ(NT_SecWriteSectors(t.letter(), 16, 1, sector), 0);
         },
         0x00F2, 3143},
        {"write protect of LUN 1 off",
         [](QcAfterProduction& t) { ASSERT_EQ(NT_SecWrite25(t.letter(), 1, 2, 0), 0); }, 0x19F3, 3183},
        {"device key sector",
         [](QcAfterProduction& t) {
             t.drive().adjust([](emu::DriveState&, emu::FlashImage& flash) {
                 uint8_t sector[512];
                 ASSERT_EQ(flash.read(proto::hidden::kDeviceKeySector, sector, 512), 0);
                 sector[40] ^= 1;
                 ASSERT_EQ(flash.write(proto::hidden::kDeviceKeySector, sector, 512), 0);
             });
         },
         0x1A84, 3204},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        useAes(true);
        ParameterData.HiddenSource = "hidden.bin";
        writeFile("hidden.bin", std::string(1500, 'H'));
        produce(kBuilds[1]);
        drive().replug();
        fillSlot();
        c.change(*this);
        const int reported = qc();
        EXPECT_EQ(reported, c.reported) << std::hex << reported;
        EXPECT_EQ(slot().ErrCode, c.code);
    }
}

// Layout mode 8: the boundary of password slot 0 marks the public part that the layout names.
TEST_F(QcAfterProduction, ThePublicPartOfModeEightIsTheLayouts) {
    produce(kBuilds[4]);
    drive().adjust([](emu::DriveState& s) { s.security.slots[0].value -= 1024; });
    drive().replug();
    fillSlot();
    EXPECT_EQ(qc(), 0x1B12);
    EXPECT_EQ(slot().ErrCode, 3083);
}

}  // namespace
