/*
 * Checks what a domain record written next to "INFO" does to an emulated drive. recordOf lays the
 * domains out, the information write carries page and record in one block, and the tests read the
 * outcome on three paths: the pages "IF2F" and "IF2R", the security-area replies and the LUNs. The
 * first two answer right after the write, while the LUNs are cut anew only by replug(), so the
 * order of write, check and replug matters in these tests. Vendor transfers address the flash from
 * device sector 0, which lets a test prove where a LUN really begins.
 */
#include "tests/emulator/domain_drive_fixture.h"

namespace emutest {
namespace {

namespace rec = proto::record;

using DomainRecord = DomainDriveTest;

// Copies the half-open range from..to, so slice(b, 0, 512) holds bytes 0 to 511. The caller keeps
// from <= to <= b.size(), as nothing is clamped here.
Bytes slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

// Three domains, the last running past the end of the flash.
const std::vector<Domain> kThreeDomains = {{1, 0xFF, 0, 512}, {2, 0, 512, 100000}, {2, 1, 100512, 3000000}};

// The bytes set at 130, 131 and 200 and the total of 5 are values of the host's own. "IF2F" must
// hand them back untouched, while "IF2R" takes over just the first kTakenLength bytes, holds zeros
// from there to kDeviceSizes and carries the drive's own total.
TEST_F(DomainRecord, InformationWritePutsTheRecordInForceWithTheDeviceFields) {
    Bytes record = recordOf(kThreeDomains, 64, 6);
    record[130] = 0xA1;
    record[131] = 0xB2;
    record[200] = 0x77;
    put32(record, rec::kTotalSectors, 5);
    ASSERT_EQ(writeInfo(infoPage(0x07), record).status, 0);

    // The reply is cut to 512 bytes because comparing vectors compares their lengths too.
    EXPECT_EQ(slice(page("INFO"), 0, 512), infoPage(0x07));
    EXPECT_EQ(slice(page("IF2F"), 0, 512), record) << "the record last written, as it was written";
    const Bytes inForce = page("IF2R");
    EXPECT_EQ(slice(inForce, 0, rec::kTakenLength), slice(record, 0, rec::kTakenLength));
    EXPECT_EQ(slice(inForce, rec::kTakenLength, rec::kDeviceSizes), Bytes(rec::kDeviceSizes - rec::kTakenLength, 0));
    // The third domain asks for 3000000 sectors from 100512, but the flash ends at 8192 * 256 =
    // 2097152, so the drive must report 2097152 - 100512 = 1996640. The five entries without an
    // initializer are 0, which is what unused domains must show.
    const uint32_t sizes[8] = {512, 100000, kFlashSectors - 100512}, starts[8] = {0, 512, 100512};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(get32(inForce.data() + rec::kDeviceSizes + 4 * i), sizes[i]) << "domain " << i;
        EXPECT_EQ(get32(inForce.data() + rec::kDeviceStarts + 4 * i), starts[i]) << "domain " << i;
    }
    EXPECT_EQ(get32(inForce.data() + rec::kTotalSectors), kFlashSectors);
    EXPECT_EQ(inForce[rec::kUnitSectors] << 8 | inForce[rec::kUnitSectors + 1], 256);
    EXPECT_EQ(inForce[rec::kSignature], 0x88);
    EXPECT_EQ(inForce[rec::kSignature + 1], 0x00);
}

// Tables, slot sizes, security-sector bounds and the LUN report follow the record at once; the
// drive's own LUNs wait for the next plug.
TEST_F(DomainRecord, SecurityAreaFollowsTheRecordAtOnce) {
    ASSERT_EQ(writeInfo(infoPage(0x07), recordOf(kThreeDomains, 64, 6)).status, 0);

    Bytes hidden(proto::sec::kTableHiddenLength), retries(proto::sec::kTableRetriesLength);
    ASSERT_EQ(in(securityCdb(proto::sec::kReadTable, 0, proto::sec::kTableHidden), hidden).status, 0);
    // The security area answers low byte first although the record is high byte first: put16
    // stored 64 as 00 40, and the table gives 40 00 at bytes 6 and 7.
    EXPECT_EQ(hidden[6] | hidden[7] << 8, 64);
    ASSERT_EQ(in(securityCdb(proto::sec::kReadTable, 0, proto::sec::kTableRetries), retries).status, 0);
    EXPECT_EQ(little32At(retries, 6), 6u);
    // Word 0 of slot 0 is the size of the record's second entry, the 100000 sectors of LUN 0, not
    // that of the hidden domain in entry 0.
    EXPECT_EQ(slotWords(0)[0], 100000u);
    Bytes sector(512);
    // A request for 64 hidden sectors makes 0 to 63 valid, so 63 and 64 test both sides of the
    // bound. Sense byte 12 with 0x21 is the SCSI code for an address out of range.
    EXPECT_EQ(in(securityCdb(proto::sec::kReadSector, 0, 63), sector).status, 0);
    auto outside = in(securityCdb(proto::sec::kReadSector, 0, 64), sector);
    EXPECT_EQ(outside.sense[12], 0x21) << "sector 64 lies outside the hidden request sectors";
    EXPECT_EQ(reportedLuns(), (std::vector<LunReport>{{2, 100000}, {2, kFlashSectors - 100512}}));

    // No replug has happened yet, so the drive still shows the single LUN over the whole flash
    // that it was plugged with.
    EXPECT_EQ(drive->presentLuns().size(), 1u);
    EXPECT_EQ(capacitySectors(0), kFlashSectors);
}

// The same write on a drive opened with the default kind must succeed yet create no "IF2R" page.
// The test has no fixture, so it builds the block and the command by hand.
TEST(PlainDriveRecord, InformationWriteLeavesTheRecordInForceAlone) {
    TempFolder folder;
    auto drive = emu::Drive::open(folder.path(), 0);
    ASSERT_TRUE(drive);
    Bytes block = infoPage(0x07), record = recordOf(kThreeDomains), cdb = writePageCdb(proto::kWriteInfoPair);
    block.insert(block.end(), record.begin(), record.end());
    // The command only points at cdb and block, so both must outlive execute(). The 1024 bytes are
    // the "INFO" page and the record, 512 each.
    plat::storage::Command write{cdb.data(), 12, plat::storage::kDataOut, block.data(), 1024, 10};
    ASSERT_EQ(drive->execute(0, drive->plugId(), write).status, 0);
    EXPECT_EQ(drive->state().page(proto::kPageIf2r), nullptr);
    drive->replug();
    EXPECT_EQ(drive->presentLuns().size(), 2u) << "the split follows the mode of INFO";
}

// What a case expects of one LUN. Its position in the list is the LUN number, start is a device
// sector, and sectors counts 512 bytes even for a CD-ROM.
struct ShownLun {
    emu::LunKind kind;
    uint32_t start;
    uint32_t sectors;
};

// At the next plug every domain that is not hidden becomes the LUN of its number, over its area
// clipped to the flash.
TEST_F(DomainRecord, LunsFollowTheRecordAtTheNextPlug) {
    using emu::LunKind;
    // Worked cases: a CD-ROM of 4099 sectors shows 4096, since a 2048-byte block takes 4 sectors
    // and the odd 3 fill none. A domain of 1000 sectors from f - 100 keeps 100. One that starts at
    // f + 10 is moved back to f and stays present with 0 sectors, so it still counts in
    // presentLuns().
    const uint32_t f = kFlashSectors;
    const struct {
        const char* name;
        std::vector<Domain> domains;
        std::vector<ShownLun> luns;
    } cases[] = {
        {"hidden and two removable", {{1, 0xFF, 0, 1024}, {2, 0, 1024, 500000}, {2, 1, 501024, 204800}},
         {{LunKind::kRemovable, 1024, 500000}, {LunKind::kRemovable, 501024, 204800}}},
        {"a CD-ROM shows whole blocks", {{1, 0xFF, 0, 1024}, {2, 0, 1024, 600000}, {3, 1, 601024, 4099}},
         {{LunKind::kRemovable, 1024, 600000}, {LunKind::kCdRom, 601024, 4096}}},
        {"LUN numbers give the order", {{1, 0xFF, 0, 1024}, {2, 1, 1024, 1000}, {2, 0, 2024, 3000}},
         {{LunKind::kRemovable, 2024, 3000}, {LunKind::kRemovable, 1024, 1000}}},
        {"clipped to the flash", {{2, 0, f - 100, 1000}, {2, 1, f + 10, 50}},
         {{LunKind::kRemovable, f - 100, 100}, {LunKind::kRemovable, f, 0}}},
        {"a LUN number already taken gives no LUN", {{2, 0, 0, 1000}, {2, 0, 1000, 1000}},
         {{LunKind::kRemovable, 0, 1000}}},
        {"entries of other kinds are no domains", {{4, 0, 0, 1000}, {2, 0, 1000, 2000}},
         {{LunKind::kRemovable, 1000, 2000}}},
    };
    // The cases share one drive; plugWithRecord replaces the record and replugs, so a case does
    // not depend on the LUNs of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plugWithRecord(0x15, c.domains);
        ASSERT_EQ(drive->presentLuns().size(), c.luns.size());
        std::vector<LunReport> expected;
        for (uint8_t k = 0; k < c.luns.size(); ++k) {
            const ShownLun& lun = c.luns[k];
            // The report uses the kind codes of the record, 3 for a CD-ROM and 2 for a removable
            // disk, which are not taken from the LunKind values.
            const bool cd = lun.kind == LunKind::kCdRom;
            expected.push_back({uint8_t(cd ? 3 : 2), lun.sectors});
            EXPECT_EQ(drive->identity(k)->kind, lun.kind) << "LUN " << int(k);
            EXPECT_EQ(capacitySectors(k), lun.sectors) << "LUN " << int(k);
            // An empty LUN has no block 0 to write, so the transfer check below would fail on it.
            if (lun.sectors == 0) continue;
            // One block is 2048 bytes on a CD-ROM and 512 elsewhere, and the fill differs per LUN
            // (0x40, 0x41). Written at LBA 0 of the LUN and read back at its device sector, it
            // shows that the mapping starts where the domain does; the first 512 bytes are enough
            // for that.
            Bytes mark(cd ? 2048 : 512, static_cast<uint8_t>(0x40 + k)), back(512);
            ASSERT_EQ(out(transferCdb(true, 0, 1), mark, k).status, 0);
            ASSERT_EQ(in(vendorTransferCdb(false, lun.start, 1), back).status, 0);
            EXPECT_EQ(back, Bytes(512, mark[0])) << "LUN " << int(k) << " begins at its domain";
        }
        EXPECT_EQ(reportedLuns(), expected);
    }
}

// The default record, or one whose only domain is hidden, leaves the LUNs to the mode of
// "INFO", as on drives of the first sequencer.
TEST_F(DomainRecord, RecordsWithoutLunDomainsKeepTheSplitOfTheMode) {
    for (const auto& domains : {std::vector<Domain>{}, std::vector<Domain>{{1, 0xFF, 0, 1024}}}) {
        SCOPED_TRACE(domains.size());
        // The 8192 sectors given as the first area's size come out as LUN 1, and LUN 0 gets the
        // rest, 2097152 - 8192 = 2088960.
        ASSERT_EQ(writeInfo(infoPage(0x07, 8192), recordOf(domains)).status, 0);
        drive->replug();
        ASSERT_EQ(drive->presentLuns().size(), 2u);
        EXPECT_EQ(capacitySectors(0), kFlashSectors - 8192);
        EXPECT_EQ(capacitySectors(1), 8192u);
        EXPECT_EQ(reportedLuns(), (std::vector<LunReport>{{2, kFlashSectors - 8192}, {2, 8192}}));
    }
}

// Plain transfers end with the domain; the hidden domain is reached only by the vendor
// transfers, from device sector 0.
TEST_F(DomainRecord, HiddenDomainOnlyByVendorTransfers) {
    // The hidden domain covers device sectors 0 to 1023 and LUN 0 covers 1024 to 3071. The two
    // fills, 0xAA and 0xBB, tell which of them a read reached.
    plugWithRecord(0x03, {{1, 0xFF, 0, 1024}, {2, 0, 1024, 2048}});
    ASSERT_EQ(out(vendorTransferCdb(true, 0, 1), Bytes(512, 0xAA)).status, 0);
    ASSERT_EQ(out(vendorTransferCdb(true, 1024, 1), Bytes(512, 0xBB)).status, 0);
    Bytes data(512);
    ASSERT_EQ(in(transferCdb(false, 0, 1, false), data).status, 0);
    EXPECT_EQ(data, Bytes(512, 0xBB));
    // LBA 2047 is the last sector of the LUN, at device sector 3071; 2048 is the first one
    // refused.
    EXPECT_EQ(in(transferCdb(false, 2047, 1, false), data).status, 0);
    EXPECT_EQ(in(transferCdb(false, 2048, 1, false), data).sense[12], 0x21);
    ASSERT_EQ(in(vendorTransferCdb(false, 0, 1), data).status, 0);
    EXPECT_EQ(data, Bytes(512, 0xAA));
}


// In layout mode 8 LUN 0 shows the public part of its domain, behind the boundary that slot 0's
// value gives, and the private part before it while slot 0 is open; the LUN report with it.
TEST_F(DomainRecord, ModeEightSplitsDomainOneAtTheBoundaryOfSlotZero) {
    // The boundary counts from the start of the domain, here 1024 with 100000 sectors. A value of
    // 60000 gives 1024 + 60000 = 61024 and 40000 sectors when closed, or 1024 and 60000 when open.
    // A value of 200000 is held to the domain's 100000, so the closed part is empty at 101024 and
    // the open part is the whole domain.
    const struct {
        const char* name;
        uint8_t mode;
        uint32_t value;
        bool open;
        uint32_t start;
        uint32_t sectors;
    } cases[] = {
        {"no boundary yet", 8, 0, false, 1024, 100000},
        {"public part", 8, 60000, false, 61024, 40000},
        {"private part", 8, 60000, true, 1024, 60000},
        {"boundary past the domain, closed", 8, 200000, false, 101024, 0},
        {"boundary past the domain, open", 8, 200000, true, 1024, 100000},
        {"another mode", 3, 60000, true, 1024, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plugWithRecord(c.mode, {{1, 0xFF, 0, 1024}, {2, 0, 1024, 100000}});
        // The slot is set after the plug because a plug closes it again. A key of "0000" does not
        // agree with the password, so the slot stays closed while its boundary still counts. Slot
        // values survive a plug, so even the case with 0 has to write its value.
        setSlot(0, c.value, "7395", c.open ? "7395" : "0000");
        ASSERT_EQ(slotWords(0)[2], c.open ? 1u : 0u);
        EXPECT_EQ(capacitySectors(0), c.sectors);
        EXPECT_EQ(reportedLuns(), (std::vector<LunReport>{{2, c.sectors}}));
        if (c.sectors == 0) continue;
        Bytes mark(512, static_cast<uint8_t>(c.start)), back(512);
        ASSERT_EQ(out(transferCdb(true, 0, 1, false), mark).status, 0);
        ASSERT_EQ(in(vendorTransferCdb(false, c.start, 1), back).status, 0);
        EXPECT_EQ(back, mark);
        // The LBA equal to the capacity must be refused, so neither part can read across the
        // boundary or past the domain.
        EXPECT_EQ(in(transferCdb(false, c.sectors, 1, false), back).sense[12], 0x21);
    }
}

// A plug drops the open state but keeps the boundary: the capacity goes from the private 60000 to
// the public 100000 - 60000 = 40000. The last check reads the slot as domain size, boundary, open
// flag and a fourth word of 0.
TEST_F(DomainRecord, PlugClosesThePrivatePartOfModeEight) {
    plugWithRecord(8, {{1, 0xFF, 0, 1024}, {2, 0, 1024, 100000}});
    setSlot(0, 60000, "7395", "7395");
    ASSERT_EQ(capacitySectors(0), 60000u);
    drive->replug();
    EXPECT_EQ(capacitySectors(0), 40000u);
    EXPECT_EQ(slotWords(0), (std::vector<uint32_t>{100000, 60000, 0, 0}));
}


// A preformat gives the default record (in force and last written) over the new flash, and
// forgets the slots, the sector keys and the write protects; the LUNs keep the split of the
// plug until the next one.
TEST_F(DomainRecord, PreformatResetsTheSecurityArea) {
    // The replug comes before setSlot, as it would close the slot again. Slot, sector key and
    // write protect are then all set, so the checks after the preformat have something to find
    // gone.
    ASSERT_EQ(writeInfo(infoPage(8), recordOf({{1, 0xFF, 0, 1024}, {2, 0, 1024, 100000}}, 64, 6)).status, 0);
    drive->replug();
    setSlot(0, 60000, "7395", "7395");
    Bytes bind = securityCdb(proto::sec::kBindKey, 0, 3);
    bind[proto::sec::kKeyOffset] = 'K';
    ASSERT_EQ(none(bind).status, 0);
    ASSERT_EQ(out(securityCdb(proto::sec::kWrite25), {0, proto::sec::kWrite25WriteProtect, 1, 0}).status, 0);

    ASSERT_EQ(out(preformatCdb(proto::kPreformatSubCode, 588), {}).status, 0);
    const Bytes inForce = page("IF2R");
    EXPECT_EQ(inForce, page("IF2F"));
    EXPECT_EQ(slice(inForce, 0, rec::kHiddenIndex), Bytes(rec::kHiddenIndex, 0)) << "no domains";
    EXPECT_EQ(slice(inForce, rec::kHiddenIndex, rec::kMarker + 1), (Bytes{0xFF, 0xFF, 0xFF, 0, 0, rec::kMarkerValue}));
    // The total must follow the new flash: 7616 * 256 = 1949696 sectors instead of the former
    // 2097152.
    EXPECT_EQ(get32(inForce.data() + rec::kTotalSectors), 7616u * 256) << "the flash the preformat left";
    EXPECT_EQ(get32(inForce.data() + rec::kDeviceSizes), 0u);
    const emu::SecurityState security = drive->state().security;
    for (const emu::SecuritySlot& slot : security.slots) {
        EXPECT_EQ(slot.value, 0u);
        EXPECT_FALSE(slot.open);
    }
    EXPECT_TRUE(security.sectorKeys.empty());
    EXPECT_EQ(security.lunWriteProtect, 0);

    // The LUN still spans its domain, but the forgotten slot has value 0, which means no boundary:
    // 100000 sectors, neither the private 60000 nor the public 40000.
    EXPECT_EQ(capacitySectors(0), 100000u) << "the plug's domain, its boundary gone";
    drive->replug();
    EXPECT_EQ(drive->presentLuns().size(), 1u);
    EXPECT_EQ(capacitySectors(0), 32768u) << "the first area of mode 8 without a record";
}

TEST_F(DomainRecord, PreformatOfAPlainDriveKeepsItsPages) {
    // Lets go of the domain drive from SetUp before a drive of the default kind is opened in the
    // same folder. The fixture's helpers go through the member drive, so they work on the new one.
    drive.reset();
    drive = emu::Drive::open(folder.path(), 1);
    ASSERT_TRUE(drive);
    ASSERT_EQ(writeInfo(infoPage(7), recordOf({{2, 0, 0, 1000}})).status, 0);
    ASSERT_EQ(out(preformatCdb(proto::kPreformatSubCode, 0), {}).status, 0);
    EXPECT_EQ(slice(page("IF2F"), 0, 512), recordOf({{2, 0, 0, 1000}}));
    EXPECT_EQ(drive->state().page(proto::kPageIf2r), nullptr);
}

// Fault rows change the record, the slots and the device key sector of the hidden area; the
// security area answers the change at once.
TEST_F(DomainRecord, AdjustReachesTheRecordTheSlotsAndTheHiddenArea) {
    const Bytes key(512, 0x5C);
    // adjust() hands out the drive's state and flash directly, so these changes pass through no
    // command and none of its checks.
    drive->adjust([&](emu::DriveState& s, emu::FlashImage& flash) {
        ASSERT_EQ(flash.write(proto::hidden::kDeviceKeySector, key.data(), 512), 0);
        s.security.slots[0].value = 2048;
        // The record is stored high byte first, so offset + 3 is the lowest byte of a word: 0x80
        // makes the size 128 sectors and 9 makes the retries 9, with the upper bytes left at 0 by
        // the default record.
        uint8_t* record = s.pages[proto::kPageIf2r].data();
        record[rec::kDomainKinds] = rec::kKindRemovable;
        record[rec::kDomainSizes + 3] = 0x80;
        record[rec::kNumberRetries + 3] = 9;
    });
    Bytes back(512), retries(proto::sec::kTableRetriesLength);
    ASSERT_EQ(in(vendorTransferCdb(false, proto::hidden::kDeviceKeySector, 1), back).status, 0);
    EXPECT_EQ(back, key);
    EXPECT_EQ(slotWords(0)[1], 2048u);
    ASSERT_EQ(in(securityCdb(proto::sec::kReadTable, 0, proto::sec::kTableRetries), retries).status, 0);
    EXPECT_EQ(little32At(retries, 6), 9u);
    EXPECT_EQ(reportedLuns(), (std::vector<LunReport>{{2, 128}}));
    // The report above already gave 128 sectors, but the LUN itself takes that size only with this
    // plug.
    drive->replug();
    EXPECT_EQ(capacitySectors(0), 128u);
}

}  // namespace
}  // namespace emutest
