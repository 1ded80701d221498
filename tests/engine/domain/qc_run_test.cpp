/*
 * Runs the whole QC sequence on an emulated drive and checks where it stops, by its return value
 * and the slot's ErrCode or TestItem. A test first brings the drive into the state production
 * would leave: partition mode or domain record, then the slot's layout and recorded pages, then
 * formatted volumes, protection and passwords. That order matters, because plugging in again
 * resets the slot table, where the recorded mode and flags live. The passing runs show that the
 * prepared state is complete, so a later change explains the failure that follows it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "device/byte_order.h"
#include "device/protocol.h"
#include "device/security_commands.h"
#include "device/security_sequences.h"
#include "media/drive_disk.h"
#include "media/fat_format.h"
#include "tests/engine/domain/qc_drive_fixture.h"

namespace {

constexpr uint32_t kCapacity = 2000000;

// Call plugInMode or plugWithDomains before record, and record before run: the first two refill
// the slot, the second writes the mode and flags the sequence compares.
class QcSequence : public qctest::QcOnDomainDrive {
public:
    void SetUp() override {
        QcOnDomainDrive::SetUp();
        // Customer texts that leave every field out.
        TCustomerInfoStrings& texts = ParameterData.CustomerInfo;
        for (std::string& text : texts.Texts) text = "NA";
        // These fields have their own values for being left out, so they are set after the loop
        // that gives every text "NA".
        texts[TCustomerInfoStrings::UsbVid] = texts[TCustomerInfoStrings::SecondVid] = "0";
        texts[TCustomerInfoStrings::HidPid] = "0";
        texts[TCustomerInfoStrings::FirmwareVersion] = "NCMP";
        texts[TCustomerInfoStrings::Year] = texts[TCustomerInfoStrings::Month] = "255";
        texts[TCustomerInfoStrings::Day] = "255";
        ParameterData.SettingsConverted = 0;
        // Matches the count in the emulated drive's table, which the capacity check compares.
        ParameterData.NumberRetries = domaintest::kRetries;
        // The sequence compares this byte with its own build before anything else here; one case
        // below flips a bit of it and gets 3009.
        slot().InfoBuffer[141] = BuildInfo.VersionPatch;
        slot().ChipSizeMB = 1024;
        record(3, {1, 2}, {domaintest::kHiddenSectors, 0});
    }
    // The slot's layout and what production recorded of it, on a drive of kCapacity sectors.
    void record(uint8_t mode, std::initializer_list<uint8_t> kinds, std::initializer_list<uint32_t> sizes) {
        useLayout(mode, kinds, sizes);
        // useLayout has just recorded the converted flag. SetUp turns SettingsConverted off, and
        // the domain check wants the two to agree, so the flag is cleared after that call.
        slot().InfoBufferCopy[qctest::kRecordedFlags] = 0;
        qc().DeviceCapacity = kCapacity;
        qc().HiddenDomainSectors = domaintest::kHiddenSectors;
        qc().OuterSectors = kCapacity - domaintest::kHiddenSectors;
    }
    // The drive plugged in again with an "INFO" page of this partition mode, its LUNs in the slot.
    void plugInMode(uint8_t mode) {
        drive().adjust([mode](emu::DriveState& s) {
            auto& page = s.pages[proto::kPageInfo];
            // The page gets its signature together with the mode, and both before the replug,
            // since the LUNs follow from the page when the drive is plugged in.
            std::memcpy(page.data() + proto::info::kSignature, proto::kSignature, proto::kSignatureLength);
            page[proto::info::kMode] = mode;
        });
        drive().replug();
        fillSlot();
        // fillSlot has reset the whole slot table, so the size given in SetUp has to be set again.
        slot().ChipSizeMB = 1024;
    }
    // A domain without a LUN of its own, such as the hidden one, carries 0xFF as its lun.
    struct Domain {
        uint8_t kind, lun;
        uint32_t start, sectors;
    };
    // The drive plugged in again with these domains in its record in force: its LUNs follow them.
    void plugWithDomains(const std::vector<Domain>& domains) {
        drive().adjust([&](emu::DriveState& s) {
            namespace rec = proto::record;
            // Kinds and LUN numbers take one byte a domain, starts and sizes four bytes with the
            // high byte first. Entries past the end of the list keep what the record held before.
            uint8_t* r = s.pages[proto::kPageIf2r].data();
            for (size_t i = 0; i < domains.size(); ++i) {
                r[rec::kDomainKinds + i] = domains[i].kind;
                r[rec::kLunNumbers + i] = domains[i].lun;
                putBig32(r + rec::kDomainStarts + 4 * i, domains[i].start);
                putBig32(r + rec::kDomainSizes + 4 * i, domains[i].sectors);
            }
        });
        drive().replug();
        fillSlot();
        slot().ChipSizeMB = 1024;
        // fillSlot marks every LUN as removable (2), so a domain of kind 3 is set to the CD-ROM
        // drive type (5) afterwards.
        for (size_t i = 0; i < domains.size(); ++i)
            if (domains[i].kind == 3) slot().DriveTypes[domains[i].lun] = 5;
    }
    // An empty FAT volume behind an MBR on the LUN, as production leaves it.
    void formatLun(int lun, uint32_t sectors, const char* label = "") {
        // Formats through the sequencer's own Media object. A failed assertion leaves this helper
        // but not the calling test, which would go on with an unformatted LUN.
        DriveDisk disk(static_cast<char>(letter(lun)), 0, 0);
        TFormatOptions options{};
        options.PreferFat32 = 1;
        options.Mbr = 1;
        uint8_t bits = 0;
        ASSERT_EQ(buildTable(disk, 0, sectors, label, &bits, options, qc().Media), 0);
    }
    void setSlotPassword(const char* password) {
        drive().adjust([password](emu::DriveState& s) {
            auto& slot = s.security.slots[0].password;
            // Clears the field first so that no tail of a longer password remains. The copy has no
            // length check, so the password must fit the field.
            slot.fill(0);
            std::memcpy(slot.data(), password, std::strlen(password));
        });
    }
    void writeHiddenImage(const std::string& path, uint32_t sectors, uint8_t fill) {
        std::string bytes(sectors * 512, static_cast<char>(fill));
        std::ofstream(path, std::ios::binary) << bytes;
        // Drive and file get the same bytes. The position 16 has to agree with the place the
        // sequence compares, or the case with the image as written would not pass.
        ASSERT_EQ(NT_SecWriteSectors(letter(), 16, static_cast<uint16_t>(sectors),
                                     reinterpret_cast<const uint8_t*>(bytes.data())),
                  0);
    }
    int run() {
        // Some tests run the sequence more than once on one slot, so the code of the previous run
        // is cleared.
        slot().ErrCode = 0;
        return qc().DoQCTest(&keyLock_);
    }
    plat::RecursiveLock keyLock_;
};

// The checks before the LUNs, each failing with its own id and number.
TEST_F(QcSequence, TheDriveAsAWholeIsCheckedFirst) {
    // An item of 0 means the run stopped before the domain check, which sets 0x1B. A run that
    // passes ends with 0x19, the item of the capacity check.
    struct Case {
        const char* name;
        std::function<void(QcSequence&)> change;
        uint16_t code;
        int result;
        uint16_t item;
    } cases[] = {
        {"another version family", [](QcSequence& t) { t.slot().InfoBuffer[141] ^= 0x10; }, 3009, 248, 0},
        {"a drive password that does not open slot 0",
         [](QcSequence& t) {
             ParameterData.LockPartition = 1;
             std::memcpy(ParameterData.DefaultPassword, "1234", 4);
             t.setSlotPassword("4321");
         },
         3182, 241, 0},
        // The password opens slot 0: the sequence goes on to the domain report.
        {"the drive password, then another recorded mode",
         [](QcSequence& t) {
             ParameterData.LockPartition = 1;
             std::memcpy(ParameterData.DefaultPassword, "1234", 4);
             t.setSlotPassword("1234");
             // The layout is mode 3, so this makes the domain check fail with 3052, which proves
             // that the password step before it was passed.
             t.slot().InfoBufferCopy[qctest::kRecordedMode] = 7;
         },
         3052, 2, 0x1B},
        {"a hidden image without a hidden domain",
         [](QcSequence& t) {
             ParameterData.HiddenSource = (t.dir_ / "hidden.bin").string();
             t.writeHiddenImage(ParameterData.HiddenSource, 4, 0x5A);
             // The image and the drive still agree; what fails is a hidden image together with a
             // layout that names no hidden size.
             t.qc().Layout.DomainSectors[0] = 0;
         },
         3089, 1, 0},
        {"a hidden image as written, on a drive that passes",
         [](QcSequence& t) {
             ParameterData.HiddenSource = (t.dir_ / "hidden.bin").string();
             t.writeHiddenImage(ParameterData.HiddenSource, 4, 0x5A);
             // With the hidden image accepted the run goes on to the LUN, which needs a volume to
             // pass.
             t.formatLun(0, 300000);
         },
         0, 0, 0x19},
        {"a hidden image that differs",
         [](QcSequence& t) {
             ParameterData.HiddenSource = (t.dir_ / "hidden.bin").string();
             t.writeHiddenImage(ParameterData.HiddenSource, 4, 0x5A);
             // Opening with the in flag keeps the file's content, so only its first byte changes
             // from 0x5A and its length still fits. Without the flag the file would be cut to one
             // byte.
             std::ofstream(ParameterData.HiddenSource, std::ios::binary | std::ios::in) << 'x';
         },
         3143, 242, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change the global parameters as well as the drive, so each starts from a fresh
        // set of both.
        TearDown();
        SetUp();
        c.change(*this);
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(slot().ErrCode, c.code);
        EXPECT_EQ(slot().TestItem, c.item);
    }
}

// Layout mode 7 with "Removable Write Protect" = 1: LUN 1 is checked for its write protect
// instead of being written to.
TEST_F(QcSequence, TheProtectedLunOfModeSevenIsNotWritten) {
    writeParameters("[Configuration]\nRemovable Write Protect=1\n");
    plugInMode(7);
    ASSERT_EQ(slot().LetterCount, 2);
    record(7, {1, 2, 2}, {domaintest::kHiddenSectors, 0, 0});
    formatLun(0, 300000);
    formatLun(1, 30000);
    // The protect goes on after the format, which itself writes to the LUN.
    ASSERT_EQ(NT_SecWrite25(letter(), 1, 2, 1), 0);
    // Drops the commands of the preparation, whose format wrote to LUN 1 and would fail the loop
    // below.
    drive().clearLog();
    EXPECT_EQ(run(), 0) << slot().ErrCode;
    for (const emu::LogEntry& e : drive().log())
        EXPECT_FALSE(e.lun == 1 && e.cdb[0] == proto::kOpWrite10) << "a write to LUN 1";

    // Lifting the protect is the one change since the passing run, and the sequence now has to
    // report 3183.
    ASSERT_EQ(NT_SecWrite25(letter(), 1, 2, 0), 0);
    EXPECT_EQ(run(), 243);
    EXPECT_EQ(slot().ErrCode, 3183);
}

// Layout mode 8: after the public checks the secure area opens with the default secure-area
// password, or the drive fails.
TEST_F(QcSequence, ModeEightOpensTheSecureAreaWithTheDefaultPassword) {
    plugInMode(8);
    // The third size is the public part of the secure area; at 0 the domain check leaves its
    // comparison out.
    record(8, {1, 2}, {domaintest::kHiddenSectors, 0, 0});
    // The public checks come first and have to pass, or the run would end before it reaches the
    // password.
    formatLun(0, 32768);
    // Slot 0 gets a password that the default one does not match, so this covers the refusal:
    // result 246 and code 3184.
    setSlotPassword("0000");
    EXPECT_EQ(run(), 246);
    EXPECT_EQ(slot().ErrCode, 3184);
}

// Layout modes 21 and 25: LUN 0 holds the private settings' volume, LUN 1 is the CD-ROM,
// compared by its image.
TEST_F(QcSequence, ModesWithACdRomCheckTheDiskWithThePrivateSettings) {
    for (uint8_t mode : {21, 25}) {
        SCOPED_TRACE(int(mode));
        TearDown();
        SetUp();
        // The domains follow one another: LUN 0 starts at 2,048 with 300,000 sectors, so the
        // CD-ROM begins at 302,048. The hidden domain has no LUN, hence 0xFF, and two letters
        // remain.
        plugWithDomains({{1, 0xFF, 0, domaintest::kHiddenSectors}, {2, 0, 2048, 300000}, {3, 1, 302048, 8192}});
        ASSERT_EQ(slot().LetterCount, 2);
        record(mode, {1, 2, 3}, {domaintest::kHiddenSectors, 0, 0});
        // The two labels differ so that the outcome shows which settings were used for LUN 0: it
        // passes with the private label and fails with the public one.
        ParameterData.VolumeLabel = "PUBLIC";
        ParameterData.PrivacyVolumeLabel = "PRIVATE";
        formatLun(0, 300000, "PRIVATE");
        EXPECT_EQ(run(), 0) << slot().ErrCode;

        formatLun(0, 300000, "PUBLIC");
        EXPECT_EQ(run(), 5);
        EXPECT_EQ(slot().ErrCode, 3123);

        // Restores the volume that passed, so that the CD-ROM image is the one thing left to fail.
        formatLun(0, 300000, "PRIVATE");
        ParameterData.CdromImage = (dir_ / "cd.iso").string();
        // The image is as long as the CD-ROM domain, 8,192 sectors, but its content was not
        // written to the drive. The runs before had no image set and passed.
        std::ofstream(ParameterData.CdromImage, std::ios::binary) << std::string(8192 * 512, 'c');
        EXPECT_NE(run(), 0);
        EXPECT_EQ(slot().TestItem, 0x18);
        ParameterData.CdromImage.clear();
    }
}

}  // namespace
