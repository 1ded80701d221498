/*
 * Runs the sequencer's domain check and capacity check directly against an emulated drive and
 * compares the return value, the slot's ErrCode and, in the row tables, its TestItem. The tables
 * start from a drive that passes and change the drive's replies, the recorded pages, the layout or
 * the global parameters, so a row's number points at one check. The row runner rebuilds drive,
 * slot and sequencer before a row, because these changes live in shared globals and would
 * otherwise leak into the next. The capacity tolerance test instead keeps one drive and resets
 * what it compares.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device/byte_order.h"
#include "device/protocol.h"
#include "device/security_commands.h"
#include "tests/engine/domain/qc_drive_fixture.h"

namespace {

namespace sec = proto::sec;

// Lies 4,000 sectors above 1,000 MB (2,048,000 sectors), which the tolerance test below still
// accepts.
constexpr uint32_t kCapacity = 2052000;
// Skips one whole entry of the info reply, so this is the kind byte of the second entry.
constexpr uint32_t kEntryOneKind = sec::kInfoFirstEntry + sec::kInfoEntryLength + sec::kInfoEntryKind;

class CheckDomain : public qctest::QcOnDomainDrive {
public:
    void SetUp() override {
        QcOnDomainDrive::SetUp();
        // Has to follow the base SetUp, which creates the sequencer whose fields are filled here.
        useCapacity(kCapacity);
    }
    // The "IF2R" values of a drive of this capacity whose hidden domain is the record's.
    void useCapacity(uint32_t capacity) {
        qc().DeviceCapacity = capacity;
        qc().HiddenDomainSectors = domaintest::kHiddenSectors;
        // The outer part is what the hidden domain leaves, so the two add up to the capacity; a
        // row below takes one sector off and gets 3080.
        qc().OuterSectors = capacity - domaintest::kHiddenSectors;
    }
    // The public part of layout mode 8 as slot 0's password record marks it.
    void markPublicPart(uint32_t sectors, bool open = false) {
        drive().adjust([&](emu::DriveState& s) {
            // The record holds the rest of domain 1 after the public part, hence the subtraction:
            // a public part of 102,401 makes the value one smaller than 102,400 does.
            s.security.slots[0].value = domaintest::kDomainOneSize - sectors;
            s.security.slots[0].open = open;
        });
    }

    // One change to a passing drive, with the error code and the return value it must lead to.
    // Both are compared because several checks share a code, as 3200 comes with 4 and with 5.
    struct Row {
        const char* name;
        std::function<void(CheckDomain&)> change;
        uint16_t code;
        int result;
    };
    // Each row on a fresh drive and sequencer, prepared by `prepare` and then by the row.
    void runRows(const std::vector<Row>& rows, const std::function<void()>& prepare, const std::function<int()>& step,
                 uint16_t item) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // The test framework has already run SetUp once, so a row first takes the present
            // drive down; the framework's own TearDown then ends the last one.
            TearDown();
            SetUp();
            // The common preparation has to come first: it may set a whole layout or record, which
            // would overwrite the row's change.
            prepare();
            row.change(*this);
            EXPECT_EQ(step(), row.result);
            EXPECT_EQ(slot().ErrCode, row.code);
            // The item is expected on passing rows too, so the check has to set it whatever its
            // outcome.
            EXPECT_EQ(slot().TestItem, item);
        }
    }
    // Looks up sequencer and letter at the time of the call, because runRows replaces both between
    // rows.
    int checkDomain() { return qc().TestCheckDomain(letter()); }
};

// Each row changes one thing of a drive that passes and expects the check's id and number.
TEST_F(CheckDomain, EachReportThatDisagreesFailsWithItsCode) {
    runRows({
        {"as built", [](CheckDomain&) {}, 0, 0},
        {"drive report refused", [](CheckDomain& t) { t.failNext(sec::kReadInfo); }, 3178, 1},
        {"another recorded mode", [](CheckDomain& t) { t.slot().InfoBufferCopy[qctest::kRecordedMode] = 8; }, 3052, 2},
        {"AES mode 2 recorded, 3 set",
         [](CheckDomain& t) {
             // 0x16 is the converted flag 0x10 with 0x06, while the next row passes for mode 3
             // with 0x10 and 0x03. Keeping 0x10 in the byte holds this row apart from the 3216
             // rows, which are about that flag.
             ParameterData.AesMode = 3;
             ParameterData.AesEnable = 1;
             t.slot().InfoBufferCopy[qctest::kRecordedFlags] = 0x16;
         },
         3200, 4},
        {"AES mode 3 recorded and set",
         [](CheckDomain& t) {
             ParameterData.AesMode = 3;
             ParameterData.AesEnable = 1;
             t.slot().InfoBufferCopy[qctest::kRecordedFlags] = 0x13;
         },
         0, 0},
        {"AES off, bit 2 recorded", [](CheckDomain& t) { t.slot().InfoBufferCopy[qctest::kRecordedFlags] = 0x14; },
         3200, 5},
        {"AES mode set but disabled, bit 0 recorded",
         [](CheckDomain& t) {
             // AesEnable keeps its value from Reset, so the mode alone does not count: a recorded
             // AES bit fails with 5, as it does with AES off.
             ParameterData.AesMode = 1;
             t.slot().InfoBufferCopy[qctest::kRecordedFlags] = 0x11;
         },
         3200, 5},
        {"converted settings, key not recorded", [](CheckDomain& t) { t.slot().InfoBufferCopy[qctest::kRecordedFlags] = 0; },
         3216, 6},
        {"old settings, key recorded", [](CheckDomain&) { ParameterData.SettingsConverted = 0; }, 3216, 7},
        {"old settings, no key recorded",
         [](CheckDomain& t) {
             // The setting and the recorded flag 0x10 have to agree in both directions: the
             // setting without the flag gives 6, the flag without the setting gives 7, and with
             // both at 0 the drive passes.
             ParameterData.SettingsConverted = 0;
             t.slot().InfoBufferCopy[qctest::kRecordedFlags] = 0;
         },
         0, 0},
        {"mode 7 on a drive with a CD-ROM second",
         [](CheckDomain& t) {
             t.useLayout(7, {1, 2, 2}, {64, 0, 0});
             // The layout itself fits mode 7, so the disagreement is put into the drive's reply,
             // at the kind of its second entry.
             t.flipNext(sec::kReadInfo, kEntryOneKind, 0x03);
         },
         3209, 8},
        {"mode 21 on a drive without a CD-ROM", [](CheckDomain& t) { t.useLayout(21, {1, 2, 3}, {64, 0, 0}); }, 3209,
         8},
        {"mode 0", [](CheckDomain& t) { t.useLayout(0, {1, 2}, {64, 0}); }, 3022, 9},
        {"three domains in mode 3", [](CheckDomain& t) { t.useLayout(3, {1, 2, 2}, {64, 0, 0}); }, 3214, 10},
        {"two LUNs reported in mode 3",
         [](CheckDomain& t) { t.flipNext(sec::kReadInfo, sec::kInfoLunCount, 0x03); }, 3214, 10},
        {"hidden table refused", [](CheckDomain& t) { t.failNext(sec::kReadTable); }, 3215, 11},
        {"no hidden domain on the drive", [](CheckDomain& t) { t.setRecord(0, domaintest::kDomainOneSize, 7); },
         3215, 12},
        {"hidden domain not first", [](CheckDomain& t) { t.useLayout(3, {2, 1}, {64, 0}); }, 3209, 13},
        {"hidden 96 against 64", [](CheckDomain& t) { t.setRecord(96, domaintest::kDomainOneSize, 7); }, 3081, 14},
        {"hidden 96 against no size",
         [](CheckDomain& t) {
             t.setRecord(96, domaintest::kDomainOneSize, 7);
             // A layout size of 0 means that the size is not compared: the same 96 sectors fail
             // with 3081 in the row above, where the layout names 64.
             t.qc().Layout.DomainSectors[0] = 0;
         },
         0, 0},
        {"domain 1 not the LUN's size", [](CheckDomain& t) { t.qc().Layout.DomainSectors[1] = 204800; }, 3083, 19},
        {"outer and hidden short of the capacity", [](CheckDomain& t) { t.qc().OuterSectors -= 1; }, 3080, 21},
        {"physical-drive marker on an ordinary drive", [](CheckDomain& t) { t.slot().InfoBuffer[274] = 0x7D; }, 3084,
         23},
        {"physical-drive flag on an ordinary drive", [](CheckDomain& t) { t.slot().InfoBuffer[300] = 1; }, 3084, 23},
        {"physical drive asked for, not marked", [](CheckDomain&) { ParameterData.PhysicalDriveRequest = 1; }, 3084,
         22},
        {"physical drive asked for and marked",
         [](CheckDomain& t) {
             // Request and marks have to agree: without the marks the request fails with 22, and
             // either mark without a request fails with 23.
             ParameterData.PhysicalDriveRequest = 1;
             t.slot().InfoBuffer[274] = 0x7D;
             t.slot().InfoBuffer[300] = 1;
         },
         0, 0},
    }, [] {}, [this] { return checkDomain(); }, 0x1B);
}

// The LUN's size is the drive's; a layout that names it passes.
TEST_F(CheckDomain, ALayoutSizeEqualToTheLunPasses) {
    uint8_t info[sec::kInfoCopyLength] = {};
    ASSERT_EQ(NT_SecReadInfo(letter(), info), 0);
    // Domain 0 is hidden and has no LUN, so layout domain 1 is the first LUN and its size stands
    // in the first entry of the reply, low byte first.
    qc().Layout.DomainSectors[1] = little32(info + sec::kInfoFirstEntry + sec::kInfoEntrySize);
    EXPECT_EQ(qc().TestCheckDomain(letter()), 0);
}

// The target of 1,000 MB is 2,048,000 sectors and the tolerance 4,096. 2,044,000 and 2,052,000 are
// 4,000 away and pass, 2,052,096 is exactly 4,096 away and passes, 2,052,097 is one too many, and
// 2,040,000 is 8,000 short.
TEST_F(CheckDomain, TheCapacityMayMissTheTargetByTwoMegabytes) {
    // The sequencer already exists at this point, so the target reaches the check through the file
    // and not through a value taken at its construction.
    writeParameters("[Configuration]\nPreformat Target Capacity=1000\n");
    struct Case {
        uint32_t capacity;
        int result;
    } cases[] = {{2052000, 0}, {2044000, 0}, {2052096, 0}, {2052097, 20}, {2040000, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        // The cases share one slot, so a code left by a failing case would spoil the next passing
        // one.
        slot().ErrCode = 0;
        // Sets the outer part along with the capacity; changing the capacity alone would trip the
        // sum check, 3080, instead.
        useCapacity(c.capacity);
        EXPECT_EQ(qc().TestCheckDomain(letter()), c.result);
        EXPECT_EQ(slot().ErrCode, c.result ? 3090 : 0);
    }
}

// The layout counts two domains but has three sizes: in mode 8 index 2 holds the public part, here
// 102,400 sectors.
TEST_F(CheckDomain, LayoutModeEightComparesThePublicPartOfTheSecureArea) {
    runRows({
        {"as built", [](CheckDomain& t) { t.markPublicPart(102400); }, 0, 0},
        {"password record refused",
         [](CheckDomain& t) {
             t.markPublicPart(102400);
             t.failNext(sec::kReadPassword);
         },
         3186, 16},
        {"private part open", [](CheckDomain& t) { t.markPublicPart(102400, true); }, 3187, 17},
        {"another public part", [](CheckDomain& t) { t.markPublicPart(102401); }, 3083, 18},
        {"no public part in the layout",
         [](CheckDomain& t) {
             // A public part of 5 would disagree with the prepared 102,400, but a layout size of 0
             // switches the comparison off.
             t.markPublicPart(5);
             t.qc().Layout.DomainSectors[2] = 0;
         },
         0, 0},
    }, [this] { useLayout(8, {1, 2}, {64, 0, 102400}); }, [this] { return checkDomain(); }, 0x1B);
}

// The retry count of table 12 is the parameter file's, all four bytes of it.
TEST_F(CheckDomain, TheDriveHoldsTheRetryCount) {
    // Builds a row's change that rewrites the record with this retry count and leaves the two
    // domain sizes as they were.
    auto retries = [](uint32_t count) {
        return [count](CheckDomain& t) { t.setRecord(domaintest::kHiddenSectors, domaintest::kDomainOneSize, count); };
    };
    // 0x106 has the low byte 6, so a comparison of one byte would let it pass; it must fail just
    // as 7 does.
    runRows({
        {"6", retries(6), 0, 0},
        {"0x106", retries(0x106), 3218, 4},
        {"7", retries(7), 3218, 4},
        {"table refused", [](CheckDomain& t) { t.failNext(sec::kReadTable); }, 3217, 2},
        {"table of another index", [](CheckDomain& t) { t.flipNext(sec::kReadTable, 0, 0x01); }, 3217, 3},
    },
            [this] {
                // Parameter and drive both start at 6, so a row fails by the count it writes or by
                // the fault it sets.
                ParameterData.NumberRetries = 6;
                setRecord(domaintest::kHiddenSectors, domaintest::kDomainOneSize, 6);
                qc().LunImage = "image.bin";  // the image compare covers the volume
            },
            [this] { return qc().TestCapacity(letter()); }, 0x19);
}

}  // namespace
