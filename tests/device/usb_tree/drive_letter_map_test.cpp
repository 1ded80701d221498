/*
 * Checks how drive letters are matched with storage devices, using fake drives with chosen bus,
 * medium, serial number and LUN. The letter map is built in two ways, from the mounted letters and
 * from the list of disks, and the same set of drives gives different entries in each. A last test
 * has the device tree read a page from each drive and keep those with the right signature.
 * Expected keys and instance names come from the platform helpers applied to the same identities,
 * so they follow the fixture's values.
 */
#include <cstring>

#include "device/protocol.h"
#include "platform/registry/storage_keys/storage_keys.h"
#include "tests/device/usb_tree/usb_tree_fixture.h"

namespace usbtest {
namespace {

namespace names = plat::registry::storage_names;

// D CD-ROM and E removable disk of one device, F a removable disk without serial number, G a
// floppy medium, H a fixed disk on USB, I a disk not on USB.
class LetterMap : public UsbTree {
protected:
    void SetUp() override {
        // The base set-up has to run first, as the letters are added to the backend it provides.
        UsbTree::SetUp();
        letter('D', "1-1", "AA0012", 0, true);
        letter('E', "1-1", "AA0012", 1, false);
        letter('F', "1-3.2", "", 0, false);
        letter('G', "1-4", "GG01", 0, false);
        backend_->letter('G').identity.mediaType = 2;
        letter('H', "1-5", "HH01", 0, false);
        backend_->letter('H').identity.driveType = st::kDriveFixed;
        backend_->letter('H').identity.mediaType = st::kMediaFixed;
        letter('I', "ata", "SATA1", 0, false);
        backend_->letter('I').identity.busType = st::kBusAta;
    }
    std::string key(char l) { return plat::usb::lunDriverKey(*backend_->identity(l)); }
};

TEST_F(LetterMap, EachLetterWithAMountedDeviceValueGetsItsInstanceAndDriverKey) {
    CDriveLetterMap map;
    map.Build();
    ASSERT_EQ(map.Entries.size(), 6u) << "C has no value";
    struct Expected {
        char letter;
        std::string instance;
        std::string driverKey;
    } expected[] = {
        {'D', "AA0012&0", key('D')},
        {'E', names::removableMediaInstance(*backend_->identity('E')), key('E')},
        {'F', names::removableMediaInstance(*backend_->identity('F')), key('F')},
        {'G', "GG01&0", key('G')},
        // A fixed medium is looked up as a removable volume, which a fixed disk does not have.
        {'H', "HH01&0", ""},
        {'I', "", ""},
    };
    for (std::size_t i = 0; i < map.Entries.size(); ++i) {
        const TDriveMapEntry& e = map.Entries[i];
        EXPECT_EQ(e.Letters[0], expected[i].letter);
        EXPECT_EQ(e.InstanceText, expected[i].instance) << expected[i].letter;
        EXPECT_EQ(e.DriverKey, expected[i].driverKey) << expected[i].letter;
    }
    // The result is an index into Entries, which follow the letters: D is 0, so E is 1. An unknown
    // key gives -1.
    EXPECT_EQ(map.FindDriveMapEntry(key('E')), 1);
    EXPECT_EQ(map.FindDriveMapEntry("{4d36e967-e325-11ce-bfc1-08002be10318}\\none"), -1);

    CDriveLetterMap one;
    // With a selector set, the map is built for that one letter and the other drives are left out.
    one.LetterSelector = 'F';
    one.Build();
    ASSERT_EQ(one.Entries.size(), 1u);
    EXPECT_EQ(one.Entries[0].Letters[0], 'F');
}

TEST_F(LetterMap, MediaKindFromTheMediaClass) {
    CDriveLetterMap map;
    letter('J', "1-6", "JJ", 0, false);
    backend_->letter('J').identity.mediaType = st::kMediaUnknown;
    struct Case {
        char letter;
        int kind;
    } cases[] = {{'E', 15}, {'G', 0}, {'H', 1}, {'J', 2}, {'Q', 1}};
    for (const Case& c : cases) EXPECT_EQ(map.GetMediaKind(c.letter), c.kind) << c.letter;
}

TEST_F(LetterMap, TheDiskListGivesTheRemovableDisksTheirLetters) {
    CDriveLetterMap map;
    map.BuildFromDiskEnum();
    ASSERT_EQ(map.Entries.size(), 2u) << "the fixed disk H has no parent-id prefix";
    EXPECT_STREQ(map.Entries[0].Letters, "E");
    EXPECT_EQ(map.Entries[0].InstanceText, names::storageParentIdPrefix(*backend_->identity('E')));
    EXPECT_STREQ(map.Entries[1].Letters, "F");
}

TEST_F(UsbTree, SignatureDrivesFromFOnWithTheirSerialText) {
    uint8_t page[528] = {};
    std::memcpy(page + proto::info::kSignature, proto::kSignature, proto::kSignatureLength);
    const char serial[] = "SN0000000042";
    // The serial text takes two bytes per character with the character in the first: 'S' goes to
    // offset 0 and 'N' to offset 2 of the field, and the bytes between stay zero.
    for (int i = 0; i < 12; ++i) page[proto::info::kSerialText + 2 * i] = static_cast<uint8_t>(serial[i]);
    for (char l : {'E', 'F', 'Z'}) backend_->letter(l).defaultAnswer = fake::Answer::good({page, page + 528});
    // The answers above hold their own copies of the page, so this change reaches G alone. G's
    // page is otherwise valid, which leaves the signature as the reason to skip it.
    page[proto::info::kSignature] = 't';
    backend_->letter('G').defaultAnswer = fake::Answer::good({page, page + 528});
    // Status 2 is CHECK CONDITION: a drive that refuses the command is passed over and the scan
    // goes on, as the later letter Z is still found.
    backend_->letter('H').defaultAnswer = fake::Answer::scsi(2);

    CUsbDeviceTree tree(host_);
    tree.ScanSignatureDrives();
    ASSERT_EQ(tree.SignatureEntries.size(), 2u);
    EXPECT_EQ(tree.SignatureEntries[0].Letters[0], 'F');
    EXPECT_EQ(tree.SignatureEntries[0].SerialText, "SN0000000042");
    EXPECT_EQ(tree.SignatureEntries[1].Letters[0], 'Z');
    EXPECT_EQ(backend_->letter('E').commands.size(), 0u) << "E is below the range";
}

}  // namespace
}  // namespace usbtest
