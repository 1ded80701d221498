/*
 * Builds emulated drives with production runs, then runs the same sequencer in QC mode and checks
 * its result and the slot's error code. Unchanged drives have to pass; after a change to the
 * parameters or to the drive, the check concerned has to fail. The order is production, replug, QC
 * load, change, QC run: both loads go through p.ini and ParameterData, so a parameter changed
 * before the QC load would be lost. Tests that need several drives tear the fixture down and set
 * it up again for each row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "device/byte_order.h"
#include "device/protocol.h"
#include "tests/engine/production/sequence_fixture.h"

namespace {

constexpr uint32_t kFlash = 2097152;  // sectors of a factory-new emulated drive
// The area ends the flash, so it begins at sector 2097152 - 2048 = 2095104.
constexpr uint32_t kHidden = 2048;    // sectors of the mode 3 fixture's hidden area

class QcRun : public seqtest::SequenceOnDrive {
public:
    // Production with the fixture of that name, then QC with the QC fixture of the same name.
    void produceThenLoadQc(const std::string& name) {
        produce("production/" + name);
        // This replaces the production parameters in p.ini and in ParameterData, so it has to
        // follow the production run.
        load("qc/" + name, 1);
    }
    // One more line at the top of a section of the parameter file.
    void addSetting(const std::string& section, const std::string& line) {
        // Only the file changes here; ParameterData keeps its values until the caller loads the
        // file again.
        std::ifstream in(dir_ / "p.ini", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string head = "[" + section + "]\n";
        // The section must already be in the file, its heading followed directly by a newline,
        // because the result of the search is used as it comes.
        text.insert(text.find(head) + head.size(), line + "\n");
        std::ofstream(dir_ / "p.ini", std::ios::binary) << text;
    }
    // The page is changed in the drive's stored state, and the replug makes the drive start up
    // with it. Flipping bit 0x20 turns an ASCII letter into its other case, so a text stays
    // readable but no longer matches.
    void changeInfoByte(uint32_t offset) {
        drive().adjust([offset](emu::DriveState& state) { state.pages[proto::kPageInfo][offset] ^= 0x20; });
        replug();
    }
    // Where a host file's data begins in the flash: the copier starts files on a sector.
    uint64_t flashOffsetOf(const std::string& hostRelative) {
        // The search reads the image file, not a LUN, so it also finds files in an area that no
        // letter shows. It goes through the flash in pieces of 1 MB and compares the first 64
        // bytes of the file with the start of each sector; the lowest match wins. The host file
        // must have at least 64 bytes.
        const auto wanted = hostFile(hostRelative);
        constexpr uint32_t kChunkSectors = 2048;
        for (uint64_t first = 0; first < kFlash; first += kChunkSectors) {
            const auto chunk = flashBytes(first, kChunkSectors * 512);
            for (uint32_t s = 0; s < kChunkSectors; ++s)
                if (std::equal(wanted.begin(), wanted.begin() + 64, chunk.begin() + s * 512))
                    return (first + s) * 512;
        }
        // A function that returns a value cannot use the fatal assertions, so the test is marked
        // as failed and goes on with offset 0.
        ADD_FAILURE() << hostRelative << " is not on the drive";
        return 0;
    }
    // Reads one sector through the LUN, lets the callback edit its 512 bytes and writes it back. A
    // failed assertion leaves only this helper, not the test that called it.
    void patch(uint8_t lunLetter, uint32_t sector, const std::function<void(uint8_t*)>& change) {
        uint8_t data[512];
        ASSERT_EQ(NT_ReadSectors(lunLetter, sector, 1, data, 0), 0);
        change(data);
        ASSERT_EQ(NT_WriteSectors(lunLetter, sector, 1, data, 0), 0);
    }
    // The FAT32 volume of a LUN behind its MBR: first sectors of the volume, its FAT and its root.
    struct Fat32 {
        uint32_t volume, fat, root;
    };
    // Follows the first partition entry (its start sector is at 446 + 8 = 454) to the boot sector
    // and adds up the areas from there. It trusts the fields it reads, so call it while the volume
    // is still intact.
    Fat32 fat32Of(uint8_t lunLetter) {
        uint8_t sector[512];
        EXPECT_EQ(NT_ReadSectors(lunLetter, 0, 1, sector, 0), 0);
        const uint32_t volume = little32(sector + 454);
        EXPECT_EQ(NT_ReadSectors(lunLetter, volume, 1, sector, 0), 0);
        const uint32_t fat = volume + little16(sector + 14);
        const uint32_t data = fat + sector[16] * little32(sector + 36);
        // Cluster numbers begin at 2, so root cluster 2 is the first data sector itself. For
        // example, a volume at 2048 with 32 reserved sectors and two FATs of 1000 has its data at
        // 4080; with 8 sectors a cluster, root cluster 3 would be at 4088.
        return {volume, fat, data + (little32(sector + 44) - 2) * sector[13]};
    }
};

TEST_F(QcRun, PassesEveryDriveThatProductionBuilt) {
    TearDown();  // every mode gets a factory-new drive of its own
    for (const char* name : {"mode3.ini", "mode3_empty.ini", "mode4.ini", "mode7.ini", "mode8.ini", "mode21.ini"}) {
        SCOPED_TRACE(name);
        SetUp();
        produceThenLoadQc(name);
        EXPECT_EQ(run(1), 0) << "ErrCode " << slot().ErrCode;
        EXPECT_EQ(drive().state().passwordState, proto::kPasswordNone);
        TearDown();
    }
    // The framework calls TearDown once more after the body, so the fixture has to be set up again
    // here.
    SetUp();
}

// A drive already in its two-area mode is built again through its LUNs: the image through the
// CD-ROM or floppy LUN, each volume in its own LUN.
TEST_F(QcRun, PassesADriveBuiltASecondTimeInItsMode) {
    TearDown();
    for (const char* name : {"mode4.ini", "mode7.ini", "mode21.ini"}) {
        SCOPED_TRACE(name);
        SetUp();
        produce(std::string("production/") + name);
        // New seeds give the image and folder other bytes than the first build wrote, so QC cannot
        // pass on what that build left behind.
        makeImage("cd.iso", 1024 * 1024, 60);
        makeImage("floppy.img", 2048 * 512, 61);
        makeFolder("private", 62);
        ASSERT_EQ(run(0), 0) << "ErrCode " << slot().ErrCode;
        replug();
        load(std::string("qc/") + name, 1);
        EXPECT_EQ(run(1), 0) << "ErrCode " << slot().ErrCode;
        TearDown();
    }
    SetUp();
}

// With the flash-aligned format a 1 GB FAT32 volume would get too few clusters at the rules'
// 32 sectors a cluster; the formatter takes 16, and QC must expect what the formatter wrote.
TEST_F(QcRun, PassesAFat32VolumeWhoseClusterTheFormatterHalved) {
    // Each load copies the fixture over p.ini and drops the added lines, so both phases add them
    // again. The second LoadParameters brings them into ParameterData.
    const auto flashAligned = [this](const std::string& fixture, uint8_t qc) {
        load(fixture, qc);
        addSetting("Customize Info", "FormatType=1");
        addSetting("Configuration", "Cluster Size=0");
        std::string error;
        ASSERT_EQ(LoadParameters(qc, error), 0) << error;
    };
    // The steps of produce() are written out here because it would load the fixture without the
    // two added settings.
    flashAligned("production/mode3.ini", 0);
    makeContent();
    ASSERT_EQ(run(0), 0) << "ErrCode " << slot().ErrCode;
    replug();
    flashAligned("qc/mode3.ini", 1);
    uint8_t boot[512];
    ASSERT_EQ(NT_ReadSectors(letter(), fat32Of(letter()).volume, 1, boot, 0), 0);
    // Makes sure that the case really arose. Beside the hidden area at most 2095104 sectors are
    // left, which is 65472 clusters of 32 sectors, below the 65525 that FAT32 needs; with 16
    // sectors there is room for up to 130944.
    ASSERT_EQ(boot[13], 16);
    EXPECT_EQ(run(1), 0) << "ErrCode " << slot().ErrCode;
}

// The result is what OnStart returns: the test item in the upper byte and the step in the lower
// one. Values below 256, such as 248, 4 and 1, carry no item.
struct QcRefusal {
    const char* what;
    const char* fixture;
    std::function<void(QcRun&)> arrange;
    int result;
    uint16_t errCode;
};

TEST_F(QcRun, RefusesADriveThatDoesNotMatchTheParameterFile) {
    // The two capacity rows add their line to p.ini after the load and do not load it again, so
    // they depend on the run reading these limits from the file. The rows that set ParameterData
    // depend on the run using the values in memory.
    const QcRefusal cases[] = {
        {"built by a tool of another version family", "mode7.ini",
         [](QcRun& t) {
             t.drive().adjust([](emu::DriveState& s) { s.pages[proto::kPageInfo][141] ^= 0x10; });
             t.replug();
         },
         248, 3009},
        {"a parameter file of another mode", "mode7.ini", [](QcRun&) { ParameterData.TestOptions.Mode = 3; }, 1,
         3052},
        {"a hidden image without a hidden area", "mode7.ini",
         [](QcRun&) { ParameterData.HiddenSource = ".\\hidden.bin"; }, 4, 3089},
        {"a preformat target capacity the flash does not have", "mode7.ini",
         [](QcRun&) { ParameterData.PreformatTargetCapacity = 512; }, TEST_ITEM_CHECK_DOMAIN << 8 | 5, 3090},
        {"a volume below the minimum capacity", "mode3_empty.ini",
         [](QcRun& t) { t.addSetting("Configuration", "Minimum capacity of LUN 0=2000"); },
         TEST_ITEM_TEST_CAPACITY << 8 | 1, 3085},
        {"a volume above the maximum capacity", "mode3_empty.ini",
         [](QcRun& t) { t.addSetting("Configuration", "Maximum capacity of LUN 0=500"); },
         TEST_ITEM_TEST_CAPACITY << 8 | 1, 3086},
    };
    TearDown();
    for (const QcRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        produceThenLoadQc(c.fixture);
        // The change has to come after the QC load, which would overwrite both p.ini and
        // ParameterData.
        c.arrange(*this);
        EXPECT_EQ(run(1), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        TearDown();
    }
    SetUp();
}

// Here the parameters stay as loaded and the callback changes the drive; the result has the same
// form as in QcRefusal.
struct Change {
    const char* what;
    const char* fixture;
    std::function<void(QcRun&)> change;
    int result;
    uint16_t errCode;
};

TEST_F(QcRun, FailsADriveWithOneChangedByteWithTheCodeOfThatCheck) {
    // The image rows flip a byte in the image file itself. The hidden one is 16 * 512 + 10 = 8202
    // bytes into its area, well inside the 100000 bytes of hidden.bin; the others are at flash
    // bytes 700, 1537 and 28673. The capacity row changes the FAT entry of cluster 3, at byte 3 *
    // 4 = 12, so that a free cluster counts as used.
    const Change cases[] = {
        {"customer data: a letter of the USB product text", "mode3.ini", [](QcRun& t) { t.changeInfoByte(72); },
         TEST_ITEM_CHECK_CUSTOMER_DATA << 8 | 1, 3061},
        {"customer data: a letter of the USB product text", "mode4.ini", [](QcRun& t) { t.changeInfoByte(72); },
         TEST_ITEM_CHECK_CUSTOMER_DATA << 8 | 1, 3061},
        {"customer data: a letter of the USB product text", "mode7.ini", [](QcRun& t) { t.changeInfoByte(72); },
         TEST_ITEM_CHECK_CUSTOMER_DATA << 8 | 1, 3061},
        {"customer data: a letter of the USB product text", "mode8.ini", [](QcRun& t) { t.changeInfoByte(72); },
         TEST_ITEM_CHECK_CUSTOMER_DATA << 8 | 1, 3061},
        {"customer data: a letter of the USB product text", "mode21.ini", [](QcRun& t) { t.changeInfoByte(72); },
         TEST_ITEM_CHECK_CUSTOMER_DATA << 8 | 1, 3061},
        {"customer data: the USB vendor id", "mode3_empty.ini", [](QcRun& t) { t.changeInfoByte(9); },
         TEST_ITEM_CHECK_CUSTOMER_DATA << 8 | 1, 3053},
        {"layout: the first-area size", "mode7.ini", [](QcRun& t) { t.changeInfoByte(511); },
         TEST_ITEM_CHECK_DOMAIN << 8 | 4, 3082},
        {"layout: the first-area size", "mode8.ini", [](QcRun& t) { t.changeInfoByte(511); },
         TEST_ITEM_CHECK_DOMAIN << 8 | 4, 3082},
        {"layout: the first-area size", "mode21.ini", [](QcRun& t) { t.changeInfoByte(511); },
         TEST_ITEM_CHECK_DOMAIN << 8 | 4, 3082},
        {"layout: the hidden-area size", "mode3.ini", [](QcRun& t) { t.changeInfoByte(507); },
         TEST_ITEM_CHECK_DOMAIN << 8 | 3, 3081},
        {"hidden image", "mode3.ini", [](QcRun& t) { t.flipFlashByte(uint64_t{kFlash - kHidden + 16} * 512 + 10); },
         5, 3143},
        {"removable-disk image", "mode8.ini", [](QcRun& t) { t.flipFlashByte(700); },
         TEST_ITEM_COMPARE_IMAGE << 8 | 2, 3143},
        {"CD-ROM image", "mode21.ini", [](QcRun& t) { t.flipFlashByte(3 * 512 + 1); },
         TEST_ITEM_COMPARE_IMAGE << 8 | 3, 3143},
        {"floppy image", "mode4.ini", [](QcRun& t) { t.flipFlashByte(0x7001); }, TEST_ITEM_COMPARE_IMAGE << 8 | 3,
         3143},
        {"folder: a byte of a copied file", "mode7.ini",
         [](QcRun& t) { t.flipFlashByte(t.flashOffsetOf("private/readme.txt") + 5); },
         TEST_ITEM_COMPARE_FOLDER << 8 | 4, 3148},
        {"capacity: a cluster of the empty volume in use", "mode3_empty.ini",
         [](QcRun& t) { t.flipByte(t.letter(), t.fat32Of(t.letter()).fat, 3 * 4); },
         TEST_ITEM_TEST_CAPACITY << 8 | 1, 3119},
    };
    TearDown();
    for (const Change& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        produceThenLoadQc(c.fixture);
        c.change(*this);
        EXPECT_EQ(run(1), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        // Also after a failed check the drive must not be left with a password, whatever its mode.
        EXPECT_EQ(drive().state().passwordState, proto::kPasswordNone);
        TearDown();
    }
    SetUp();
}

// The drive is built once with the label PUBLIC and checked four times. One expected label is
// longer and one is a prefix of it, so a compare that stops at the shorter text would be noticed.
// The last row expects code 0 after two failures, so a run must not keep the code of the run
// before.
TEST_F(QcRun, TheVolumeLabelIsTheWholeExpectedLabel) {
    produceThenLoadQc("mode3_empty.ini");
    const struct {
        const char* expected;
        int result;
        uint16_t errCode;
    } cases[] = {
        {"PUBLIC", 0, 0},
        {"PUBLIC2", TEST_ITEM_TEST_CAPACITY << 8 | 1, 3123},
        {"PUB", TEST_ITEM_TEST_CAPACITY << 8 | 1, 3123},
        {"NA", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ParameterData.VolumeLabel = c.expected;
        EXPECT_EQ(run(1), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
    }
}

// A drive can hold anything: a damaged partition table, boot sector or root directory ends the
// run with a report code, never with a crash or a run that does not end.
TEST_F(QcRun, FailsACorruptedVolumeWithACode) {
    struct Corruption {
        const char* what;
        const char* fixture;
        std::function<void(QcRun&, uint8_t lun, const Fat32& v)> change;
    };
    // The loop row writes 2 into FAT entry 2, at byte 8, so that this cluster names itself as its
    // successor. The mode 7 rows damage a volume with copied files, the others an empty one.
    const Corruption cases[] = {
        {"no MBR signature", "mode3_empty.ini",
         [](QcRun& t, uint8_t lun, const Fat32&) { t.patch(lun, 0, [](uint8_t* d) { d[511] = 0; }); }},
        {"a partition beyond the drive", "mode3_empty.ini",
         [](QcRun& t, uint8_t lun, const Fat32&) { t.patch(lun, 0, [](uint8_t* d) { putLittle32(d + 454, 0xFFFFFFF0); }); }},
        {"a partition entry with no end sector", "mode3_empty.ini",
         [](QcRun& t, uint8_t lun, const Fat32&) { t.patch(lun, 0, [](uint8_t* d) { d[446 + 6] = 0; }); }},
        {"no sectors per cluster", "mode3_empty.ini",
         [](QcRun& t, uint8_t lun, const Fat32& v) { t.patch(lun, v.volume, [](uint8_t* d) { d[13] = 0; }); }},
        {"a FAT larger than the drive", "mode3_empty.ini",
         [](QcRun& t, uint8_t lun, const Fat32& v) {
             t.patch(lun, v.volume, [](uint8_t* d) { putLittle32(d + 36, 0xFFFFFFFF); });
         }},
        {"a volume of 2^32 sectors with a 16 GB FAT", "mode3_empty.ini",
         [](QcRun& t, uint8_t lun, const Fat32& v) {
             t.patch(lun, v.volume, [](uint8_t* d) {
                 // A FAT of 0x02100000 sectors has 128 entries in each, 0x108000000 in all, which
                 // is more than a 32-bit count can hold.
                 putLittle32(d + 32, 0xFFFFFFFF);
                 putLittle32(d + 36, 0x02100000);
             });
         }},
        {"a boot sector without its signature", "mode7.ini",
         [](QcRun& t, uint8_t lun, const Fat32& v) { t.patch(lun, v.volume, [](uint8_t* d) { d[510] = 0; }); }},
        {"a root directory of noise", "mode7.ini",
         [](QcRun&, uint8_t lun, const Fat32& v) {
             // The fixed seed makes the noise the same in every run, so a failure can be repeated.
             auto noise = seqtest::randomBytes(8 * 512, 99);
             ASSERT_EQ(NT_WriteSectors(lun, v.root, 8, noise.data(), 0), 0);
         }},
        {"a root directory whose cluster chain loops", "mode7.ini",
         [](QcRun& t, uint8_t lun, const Fat32& v) { t.patch(lun, v.fat, [](uint8_t* d) { putLittle32(d + 8, 2); }); }},
    };
    TearDown();
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        produceThenLoadQc(c.fixture);
        // The arguments are worked out before the callback runs, so the sector numbers come from
        // the intact volume.
        c.change(*this, letter(), fat32Of(letter()));
        int result = run(1);
        // Which code is reported is left open; the run only has to end with a failure and name
        // one.
        EXPECT_NE(result, 0);
        EXPECT_NE(slot().ErrCode, 0);
        TearDown();
    }
    SetUp();
}

// FAT fields that put the root directory beyond any sector number fail the read of it.
TEST_F(QcRun, TheBootSectorCheckReadsNoSectorItCannotAddress) {
    produceThenLoadQc("mode3_empty.ini");
    const Fat32 v = fat32Of(letter());
    // With the 16-bit FAT size at 0 the 32-bit one counts, and 255 FATs of 0xFFFFFFFF sectors go
    // far beyond 32 bits. Cut to 32 bits, the product is -255, and with the 65535 reserved sectors
    // the root would seem to be at v.volume + 65280, a sector that the drive does have.
    patch(letter(), v.volume, [](uint8_t* d) {
        putLittle16(d + 14, 0xFFFF);
        d[16] = 0xFF;
        putLittle16(d + 22, 0);
        putLittle32(d + 36, 0xFFFFFFFF);
    });
    // The check is called directly and not through OnStart, so the test itself hands over the
    // options, loads the settings and runs the first step, in this order.
    COnStart_A sequencer(0, 1);
    sequencer.Options = ParameterData.TestOptions;
    sequencer.LoadTestSettings();
    ASSERT_EQ(sequencer.TestInit(), 0);
    sequencer.LunFolder = ".\\content";
    EXPECT_EQ(sequencer.CheckBootSector(letter(), v.volume, 3, 0), 9);
    EXPECT_EQ(slot().ErrCode, 3121);
}

// A partitioned volume whose first root entries are all files, none of them free or a label,
// fails the boot-sector check with a code of its own (the label "NA" leaves the label compare
// out, so this is the only check that looks).
TEST_F(QcRun, ARootWithoutAFreeOrLabelEntryFailsWithACode) {
    produceThenLoadQc("mode3_empty.ini");
    const Fat32 v = fat32Of(letter());
    // Two sectors of 16 entries replace the first 32 root entries.
    for (uint32_t sector = 0; sector < 2; ++sector) {
        patch(letter(), v.root + sector, [](uint8_t* d) {
            for (uint32_t entry = 0; entry < 16; ++entry) {
                std::memcpy(d + 32 * entry, "FILE    TXT", 11);
                // The letter goes into the fifth character, so the names in a sector run from
                // FILEA to FILEP. None begins with 0 or 0xE5, which would mark a free entry, and
                // attribute 0x20 has no label bit.
                d[32 * entry + 4] = static_cast<uint8_t>('A' + entry);
                d[32 * entry + 11] = 0x20;
            }
        });
    }
    COnStart_A sequencer(0, 1);
    sequencer.Options = ParameterData.TestOptions;
    sequencer.LoadTestSettings();
    ASSERT_EQ(sequencer.TestInit(), 0);
    sequencer.LunVolumeLabel = "NA";
    EXPECT_EQ(sequencer.CheckBootSector(letter(), v.volume, 3, 0), -4);
    EXPECT_EQ(slot().ErrCode, 3122);
}

TEST_F(QcRun, AFailureInsideTheSecureAreaClosesItBeforeReturning) {
    produceThenLoadQc("mode8.ini");
    // The byte is changed in the image file, so the secure area need not be opened for it.
    flipFlashByte(flashOffsetOf("private/readme.txt") + 5);
    EXPECT_EQ(run(1), TEST_ITEM_COMPARE_FOLDER << 8 | 4);
    EXPECT_EQ(slot().ErrCode, 3148);
    EXPECT_EQ(drive().state().passwordState, proto::kPasswordNone);
}

}  // namespace
