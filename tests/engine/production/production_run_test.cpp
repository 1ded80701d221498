/*
 * Runs the whole production on an emulated drive with parameter files from the fixtures, then
 * looks at the outcome from outside: raw flash sectors, files read through the drive's volumes,
 * and the INFO page. Further tests repeat a run on a finished drive, provoke refusals, and
 * exercise the writing of the INFO page alone. Tests with several cases tear the fixture down
 * first, give each case its own drive, and set it up once more at the end for the framework's own
 * TearDown.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "device/byte_order.h"
#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/protocol.h"
#include "platform/volume/volume.h"
#include "tests/engine/production/sequence_fixture.h"

namespace {

// 2097152 sectors of 512 bytes are 1 GB.
constexpr uint32_t kFlash = 2097152;  // sectors of a factory-new emulated drive

class ProductionRun : public seqtest::SequenceOnDrive {
public:
    // firstSector counts from the start of the flash, not of a LUN, so an area can be checked even
    // when no letter shows it.
    void expectImageAt(const std::string& image, uint64_t firstSector) {
        auto expected = hostFile(image);
        EXPECT_EQ(flashBytes(firstSector, expected.size()), expected) << image;
    }
    // Every file of the host folder, by the drive's own FAT volume.
    void expectFolderOn(uint8_t lunLetter, const std::string& folder) {
        // The list covers a long name, a subfolder and an empty file, which must exist on the
        // drive although it has no content.
        for (const char* file : {"readme.txt", "A Long File Name.bin", "docs\\manual.pdf", "docs\\empty.txt"}) {
            std::string relative = folder + "/" + file;
            // The host wants forward slashes, while the volume reader gets the name with its
            // backslashes.
            for (char& c : relative)
                if (c == '\\') c = '/';
            auto onDrive = plat::volume::readFile(std::string(1, static_cast<char>(lunLetter)) + ":\\" + file);
            ASSERT_TRUE(onDrive) << file;
            EXPECT_EQ(*onDrive, hostFile(relative)) << file;
        }
    }
    // Asks the drive itself with the vendor read, not the emulator's state, so the page is seen as
    // a later run would see it.
    std::vector<uint8_t> infoPage() {
        uint8_t page[kInfoPageLength];
        EXPECT_EQ(NT_ReadInfoBlock(letter(), proto::kPageInfo, page), 0);
        return {page, page + 512};
    }
    std::string volumeLabel(uint8_t lunLetter) {
        auto info = plat::volume::volumeInformation(static_cast<char>(lunLetter));
        // The text in parentheses keeps a missing volume apart from one with an empty label.
        return info ? info->label : "(no volume)";
    }
};

struct ModeCase {
    const char* fixture;
    uint8_t mode;
    uint8_t luns;
    uint32_t firstArea;  // INFO bytes 508-511
    std::function<void(ProductionRun&)> check;
};

TEST_F(ProductionRun, EveryModeBuildsTheDriveItsParameterFileDescribes) {
    const ModeCase cases[] = {
        {"production/mode3.ini", 3, 1, 0,
         [](ProductionRun& t) {
             t.expectFolderOn(t.letter(0), "content");
             EXPECT_EQ(t.volumeLabel(t.letter(0)), "PUBLIC");
             // The hidden area is the last 2048 sectors, and the image starts 16 sectors into it:
             // 2097152 - 2048 + 16 = 2095120.
             t.expectImageAt("hidden.bin", kFlash - 2048 + 16);
             auto info = t.infoPage();
             EXPECT_EQ(info[502], 'T');
             EXPECT_EQ(info[503], 'R');
             // The size of the hidden area is stored high byte first, like the first area's size
             // at byte 508.
             EXPECT_EQ(big32(info.data() + 504), 2048u);
         }},
        {"production/mode4.ini", 4, 2, 2048,
         [](ProductionRun& t) {
             t.expectFolderOn(t.letter(0), "private");
             EXPECT_EQ(t.volumeLabel(t.letter(0)), "PRIVATE");
             t.expectImageAt("floppy.img", 0);
         }},
        {"production/mode7.ini", 7, 2, 131072,
         [](ProductionRun& t) {
             t.expectFolderOn(t.letter(0), "private");
             t.expectFolderOn(t.letter(1), "content");
             EXPECT_EQ(t.volumeLabel(t.letter(0)), "PRIVATE");
             EXPECT_EQ(t.volumeLabel(t.letter(1)), "PUBLIC");
         }},
        {"production/mode8.ini", 8, 1, 131072, [](ProductionRun& t) { t.expectImageAt("public.img", 0); }},
        {"production/mode21.ini", 21, 2, 2048,
         [](ProductionRun& t) {
             t.expectImageAt("cd.iso", 0);
             t.expectFolderOn(t.letter(1), "private");
         }},
    };
    TearDown();  // every mode gets a factory-new drive of its own
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        SetUp();
        produce(c.fixture);
        EXPECT_EQ(slot().LetterCount, c.luns);
        auto info = infoPage();
        EXPECT_TRUE(std::equal(info.begin() + 196, info.begin() + 202, "TaRnEx"));
        EXPECT_EQ(info[172], c.mode);
        EXPECT_EQ(big32(info.data() + 508), c.firstArea);
        char serial[kSerialTextSize];
        DecodeSerialText(info.data(), serial, sizeof serial);
        // rfind from position 0 matches only at the very start, so this is a test for the prefix.
        EXPECT_EQ(std::string(serial).rfind("AB1290", 0), 0u) << serial;
        c.check(*this);
        // Whatever the run did with the password on its way, the finished drive must have none.
        EXPECT_EQ(drive().state().passwordState, proto::kPasswordNone);
        TearDown();
    }
    SetUp();
}

// A drive already made in its mode shows its areas as LUNs that do not all start at flash
// sector 0; a second run tests each LUN inside its own sectors and passes a sound drive.
TEST_F(ProductionRun, ASecondRunOfADriveAlreadyInItsModePasses) {
    const struct {
        const char* fixture;
        uint8_t secondAreaLun;  // the LUN that shows the flash behind the first area
    } cases[] = {
        {"production/mode4.ini", 0},
        {"production/mode7.ini", 0},
        {"production/mode8.ini", 0},  // while the build has its private area open
        {"production/mode21.ini", 1},
    };
    TearDown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        SetUp();
        produce(c.fixture);
        // Only the writes of the second run may count below; the first run has written to the same
        // drive.
        drive().clearLog();
        produce(c.fixture);
        EXPECT_EQ(slot().ErrCode, 0);
        // The second area ends with the flash: the sectors before the flash's end are its last
        // 2048.
        const uint32_t lastRegion = kFlash - 2048 - big32(infoPage().data() + 508);
        // For mode 7 this is 2097152 - 2048 - 131072 = 1964032. The address is relative to the
        // LUN, so a test that ignored where the second area begins would aim past its end.
        EXPECT_TRUE(std::ranges::any_of(drive().log(), [&](const emu::LogEntry& e) {
            // 0x2A is the SCSI WRITE(10) command, with its sector address in bytes 2 to 5, high
            // byte first.
            return e.lun == c.secondAreaLun && e.cdb[0] == 0x2A && big32(e.cdb.data() + 2) == lastRegion;
        })) << "no write at sector " << lastRegion << " of the second area";
        TearDown();
    }
    SetUp();
}

TEST_F(ProductionRun, ADriveWhoseInfoPageStillHasAHiddenAreaMustBePreformattedAgain) {
    produce("production/mode3.ini");
    // The second run stops with result 3 and leaves the INFO page in mode 3. A change of mode ends
    // with the same error code but result 4, so only the result tells the two apart.
    EXPECT_EQ(run(0), 3);
    EXPECT_EQ(slot().ErrCode, 3025);
    EXPECT_EQ(infoPage()[172], 3);
}

struct Refusal {
    const char* what;
    const char* built;  // the fixture a first run built the drive with; none: factory-new
    const char* fixture;
    std::function<void(ProductionRun&)> arrange;
    // Failures of the format step carry the test item in the high byte and the failed check in the
    // low one.
    int result;
    uint16_t errCode;
};

TEST_F(ProductionRun, RefusesWhatDoesNotFitTheDriveWithTheCodeOfTheCheck) {
    const Refusal cases[] = {
        {"a slot with fewer letters than the drive's mode shows", "production/mode7.ini", "production/mode7.ini",
         [](ProductionRun& t) { t.slot().LetterCount = 1; }, 1, 3178},
        {"a hidden image without a hidden area", nullptr, "production/mode7.ini",
         [](ProductionRun&) { ParameterData.HiddenSource = ".\\hidden.bin"; }, TEST_ITEM_FORMAT << 8 | 1, 3149},
        {"a CD-ROM image that cannot be read", nullptr, "production/mode21.ini",
         [](ProductionRun&) {
             ParameterData.TestOptions.CdromSectors = 4096;
             ParameterData.CdromImage = ".\\missing.iso";
         },
         TEST_ITEM_FORMAT << 8 | 1, 3146},
        {"a folder that cannot be copied", nullptr, "production/mode7.ini",
         [](ProductionRun&) { ParameterData.SourceFolder = ".\\missing"; }, TEST_ITEM_FORMAT << 8 | 0x21, 3158},
    };
    TearDown();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The drive is built first, because the parameters loaded for that run are replaced by the
        // load that follows.
        if (c.built) produce(c.built);
        load(c.fixture, 0);
        makeContent();
        // Last before the run, so that the load does not undo the changed parameter or letter
        // count.
        if (c.arrange) c.arrange(*this);
        EXPECT_EQ(run(0), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        TearDown();
    }
    SetUp();
}

TEST_F(ProductionRun, ADriveInAnotherModeIsPutBackToModeThree) {
    produce("production/mode7.ini");
    load("production/mode4.ini", 0);
    // The run does not go on to mode 4: it fails, and what it leaves behind is a drive in mode 3.
    EXPECT_EQ(run(0), 4);
    EXPECT_EQ(slot().ErrCode, 3025);
    EXPECT_EQ(infoPage()[172], 3);
}

// The last step alone, on a drive whose first steps have run.
class InfoWrite : public ProductionRun {
public:
    // The page is built from what these steps leave in the sequencer, so their order matters: the
    // options come from the loaded parameters, and the sizes are computed only after TestInit()
    // has succeeded.
    void SetUp() override {
        ProductionRun::SetUp();
        load("production/mode7.ini", 0);
        sequencer_.Options = ParameterData.TestOptions;
        sequencer_.LoadTestSettings();
        ASSERT_EQ(sequencer_.TestInit(), 0);
        ASSERT_EQ(sequencer_.ComputePartitionSizes(), 0);
    }
    // 15 asks for all the steps that fill in the page, 0 leaves the template as it is.
    int writeInfo(uint8_t steps = 15) {
        return sequencer_.DevDoWriteInfo(letter(), &serialLock_, ParameterData.ParameterFilePath, steps);
    }
    void strikeNext(emu::FaultKind kind, uint8_t subcode) {
        emu::Fault fault;
        fault.kind = kind;
        fault.opcode = proto::kOpVendor;
        fault.subcode = subcode;
        drive().addFault(fault);
    }
    COnStart_A sequencer_{0, 0};
};

TEST_F(InfoWrite, ThePageIsWrittenAndReadBack) {
    EXPECT_EQ(writeInfo(), 0);
    auto page = infoPage();
    EXPECT_EQ(page[0], 0x12);
    EXPECT_EQ(page[141], BuildInfo.VersionPatch);
    EXPECT_EQ(page[142], 4);
    EXPECT_EQ(page[143], 1);
    EXPECT_EQ(page[193], 0xFF);
    EXPECT_EQ(page[203], 7);
    EXPECT_EQ(page[285], 0);  // the timing marker is cleared once the timing is in
    // Bytes 8 and 9 are the vendor ID of the USB device descriptor, low byte first; the template
    // has 0x58, 0x4E there, so this shows that the parameters were filled in.
    EXPECT_EQ(little16(page.data() + 8), 0x1234);
    // The first five characters are fixed; the rest is taken from the slot itself and so is left
    // open.
    EXPECT_EQ(slot().SerialText, "AB129" + slot().SerialText.substr(5));
}

TEST_F(InfoWrite, WithoutItsStepsThePageIsTheMakersTemplate) {
    ASSERT_EQ(writeInfo(0), 0);
    auto page = infoPage();
    // A USB device descriptor: length 18, type 1, USB version 2.00.
    const uint8_t device[18] = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x58, 0x4E,
                                0x00, 0x32, 0x00, 0x01, 0x01, 0x02, 0x03, 0x01};
    EXPECT_TRUE(std::equal(device, device + 18, page.begin()));
    // In byte order this is 04 03 09 04, the USB string descriptor that lists language 0x0409.
    EXPECT_EQ(little32(page.data() + 18), 0x04090304u);
    EXPECT_EQ(page[44], 0x04);
    EXPECT_EQ(page[53], 0);
    EXPECT_EQ(page[70], 0x04);
    for (uint32_t descriptor : {96u, 122u}) {
        // 0x1A is 26 bytes: a header of 2 and 12 characters of 2 bytes each, so the last one sits
        // at offset 24 with its high byte at 25.
        EXPECT_EQ(page[descriptor], 0x1A);
        EXPECT_EQ(page[descriptor + 1], 0x03);
        EXPECT_EQ(page[descriptor + 2], '0');
        EXPECT_EQ(page[descriptor + 24], '9');
        EXPECT_EQ(page[descriptor + 25], 0);
    }
    EXPECT_EQ(page[172], 7);
    EXPECT_EQ(page[285], 0xA5);  // the timing was not filled in
    EXPECT_EQ(big32(page.data() + 508), 0u);
}

// Write, read and comparison have their own results, 6, 7 and 8. Each fault is used up by the call
// after it: the second call gets past the write that failed in the first.
TEST_F(InfoWrite, AFailedWriteOrADifferentReadBackFailsTheDrive) {
    strikeNext(emu::FaultKind::kStatus, proto::kSubWriteInfoBlock);
    EXPECT_EQ(writeInfo(), 6);
    EXPECT_EQ(slot().ErrCode, 3036);
    strikeNext(emu::FaultKind::kFlipBits, proto::kSubReadInfoBlock);
    EXPECT_EQ(writeInfo(), 8);
    EXPECT_EQ(slot().ErrCode, 3037);
    strikeNext(emu::FaultKind::kStatus, proto::kSubReadInfoBlock);
    EXPECT_EQ(writeInfo(), 7);
    EXPECT_EQ(slot().ErrCode, 3034);
}

}  // namespace
