/*
 * Runs the step that partitions and formats a drive's removable domains, then reads the boot
 * sectors back to see which FAT type each part received. A test sets the global parameters first,
 * then lets the fixture prepare a drive for a layout, and only then runs the step. The refusals
 * pair a result id with the error code left in the slot.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/domain/build_device_drive.h"
#include "tests/engine/domain/domain_sequence_fixture.h"

namespace {

using domaintest::kHiddenRequest;
using domaintest::layoutOf;

class BuildDeviceDrive : public domaintest::DomainSequence {
protected:
    // The FAT type text of the boot sector at sector.
    std::string fatTypeAt(uint32_t sector) {
        // A FAT32 boot sector carries its type text at byte 82, a FAT12 or FAT16 one at byte 54.
        // Offset 82 is tested first, and the text at 54 is returned only if that fails.
        uint8_t boot[512];
        EXPECT_EQ(NT_ReadWrite(letter(), sector, 1, boot, 1, 1, 0), 0);
        const bool fat32 = std::string(reinterpret_cast<char*>(boot + 82), 5) == "FAT32";
        return fat32 ? "FAT32" : std::string(reinterpret_cast<char*>(boot + 54), 5);
    }
};

// Two conditions have to hold: the setting is 2 and the size exceeds 65536 sectors. Exactly 65536
// gives false, 65537 gives true, and settings 0 and 1 give false even for large sizes.
TEST(PrefersFat32, AboveSixtyFiveThousandFiveHundredThirtySixSectorsWhenAskedFor) {
    struct Case {
        uint8_t fileSystem;
        uint32_t sectors;
        bool fat32;
    } cases[] = {{2, 65536, false}, {2, 65537, true}, {1, 65537, false}, {0, 4000000, false}, {2, 4000000, true}};
    for (const Case& c : cases) EXPECT_EQ(PrefersFat32(c.fileSystem, c.sectors), c.fat32) << c.sectors;
}

// The public part of layout mode 8 follows its own file-system setting, the private part the
// other. The step works on the slot's own layout whatever the process-wide one says.
TEST_F(BuildDeviceDrive, EachPartOfLayoutModeEightTakesItsOwnFileSystem) {
    struct Case {
        uint32_t publicSectors;
        uint8_t fileSystem;
        const char* type;
    } cases[] = {{65536, 2, "FAT16"}, {600000, 2, "FAT32"}, {600000, 1, "FAT16"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.publicSectors);
        TDomainLayout layout = layoutOf(8, {{1, 5, kHiddenRequest}, {2, 6, 0}});
        // Gives the public part its size; the rest of the removable domain becomes the private
        // part.
        layout.DomainSectors[2] = c.publicSectors;
        ParameterData.FileSystem1 = c.fileSystem;
        // Held at 2 while the public setting varies, so the private part has to come out as FAT32
        // in each case, even when the public one is FAT16.
        ParameterData.FileSystem2 = 2;
        COnStart& s = prepare(layout);
        // Emptied after the preparation, so a step that read the global layout would find no
        // domains.
        ParameterData.DomainLayout = layoutOf(0, {});
        ASSERT_EQ(s.TestBuildDeviceDrive(letter()), 0) << slot().ErrCode;
        EXPECT_EQ(slot().TestItem, 0x16);
        // The public part occupies the tail of the removable domain: the domain's end minus the
        // public sectors.
        const uint32_t publicStart = s.ConfigTable.DomainStarts[1] + s.ConfigTable.DomainSizes[1] - c.publicSectors;
        EXPECT_EQ(s.Media.PartitionStartOffset[2], publicStart);
        EXPECT_EQ(fatTypeAt(publicStart), c.type);
        EXPECT_EQ(fatTypeAt(s.Media.PartitionStartOffset[1]), "FAT32");
    }
}

TEST_F(BuildDeviceDrive, FailsWithTheStepsIds) {
    const std::string longName(260, 'f');
    TDomainLayout removableFirst = layoutOf(8, {{2, 6, 0}, {1, 5, kHiddenRequest}});
    // A valid public size, so the order of the two domains is the only thing wrong with this
    // layout.
    removableFirst.DomainSectors[2] = 65536;
    struct Case {
        const char* name;
        TDomainLayout layout;
        std::string folder;
        int result;
        uint16_t error;
        bool writesRefused = false;
    } cases[] = {
        {"no removable domain", layoutOf(3, {{1, 5, kHiddenRequest}, {3, 10, 4096}}), "", 19, 3088},
        {"mode 3 with a second removable domain", layoutOf(3, {{1, 5, kHiddenRequest}, {2, 6, 100000}, {2, 4, 0}}),
         "", 10, 3209},
        {"mode 7 with a third removable domain",
         layoutOf(7, {{1, 5, kHiddenRequest}, {2, 6, 100000}, {2, 6, 100000}, {2, 6, 0}}), "", 11, 3209},
        {"mode 8 with its removable domain first", removableFirst, "", 12, 3209},
        {"mode 21 with a second removable domain", layoutOf(21, {{1, 5, kHiddenRequest}, {2, 6, 100000}, {2, 6, 0}}),
         "", 13, 3209},
        {"a mode without content rules", layoutOf(0xFF, {{1, 5, kHiddenRequest}, {2, 6, 0}}), "", 14, 3022},
        {"the format is refused", layoutOf(3, {{1, 5, kHiddenRequest}, {2, 6, 0}}), "", 8, 3130, true},
        {"a folder path too long", layoutOf(3, {{1, 5, kHiddenRequest}, {2, 6, 0}}), longName, 15, 3160},
        {"a folder that is not there", layoutOf(3, {{1, 5, kHiddenRequest}, {2, 6, 0}}), "missing", 16, 3158},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterData.SourceFolder = c.folder;
        COnStart& s = prepare(c.layout);
        drive().clearFaults();
        // Armed after the preparation, which itself has to write to the drive, and after
        // clearFaults, which would remove it.
        if (c.writesRefused) strike(slotfixture::statusOn(proto::kOpVendor, proto::kSubVendorWrite, 1, 0));
        // Cleared so that the code compared below comes from this step and not from the
        // preparation.
        slot().ErrCode = 0;
        EXPECT_EQ(s.TestBuildDeviceDrive(letter()), c.result);
        EXPECT_EQ(slot().ErrCode, c.error);
    }
}

}  // namespace
