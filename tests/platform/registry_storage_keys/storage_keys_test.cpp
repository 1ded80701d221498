/*
 * Checks how the storage backend's drives appear as registry names and keys. The name tests feed
 * hand-built identities straight to the storage_names helpers. The fixture tests put identities
 * into a fake backend, install the storage keys and read the process-wide store, so data runs from
 * identity through the name helpers to keys and values. The keys are rebuilt when they are looked
 * at, which is why a test that swaps the backend must open a key again to see the change.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/storage_keys/storage_keys.h"
#include "platform/usb/driver_keys.h"
#include "tests/device/support/fake_backend.h"

namespace {

using namespace plat::registry;
namespace st = plat::storage;

// Builds a drive's identity, with the peripheral type following from the drive type. Vendor is all
// blanks and product is padded, so names made from them show the clean-up: "Ven_" with nothing
// after it and "USB_DISK_2.0" without trailing underscores. An empty serial stands for a device
// that has none and is named by its deviceId.
st::Identity usbLetter(char letter, const std::string& deviceId, const std::string& serial, uint8_t lun,
                       uint32_t driveType, uint32_t media = st::kMediaRemovable) {
    st::Identity id;
    id.letter = letter;
    id.deviceId = deviceId;
    id.serial = serial;
    id.lun = lun;
    id.driveType = driveType;
    id.mediaType = media;
    id.busType = st::kBusUsb;
    id.peripheralType = driveType == st::kDriveCdRom ? st::kPeripheralCdRom : st::kPeripheralDisk;
    id.vid = 0x4E58;
    id.pid = 0x3200;
    id.vendor = "        ";
    id.product = "USB DISK 2.0    ";
    id.revision = "VOLK";
    return id;
}

TEST(StorageNames, EachKindOfLetterHasItsMountedDevicesForm) {
    using namespace storage_names;
    const st::Identity cd = usbLetter('E', "SER1", "SER1", 0, st::kDriveCdRom);
    // The part before the interface GUID is the serial number and the LUN: SER1 and 0 give
    // "SER1&0".
    EXPECT_EQ(mountedDeviceText(cd),
              "\\??\\USBSTOR#CdRom&Ven_&Prod_USB_DISK_2.0&Rev_VOLK#SER1&0#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}");
    const st::Identity disk = usbLetter('F', "SER1", "SER1", 1, st::kDriveRemovable);
    // A removable disk is named as a volume, by its parent id prefix, so the serial number does
    // not appear as such.
    EXPECT_EQ(mountedDeviceText(disk), "\\??\\STORAGE#RemovableMedia#" + storageParentIdPrefix(disk) +
                                           "&RM#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}");
    // Same drive type as the disk above; the media type 2 alone moves it from the volume form to
    // the SFloppy form.
    const st::Identity floppy = usbLetter('G', "SER1", "SER1", 1, st::kDriveRemovable, 2);
    // rfind with position 0 can match at the start only, which makes this a prefix check.
    EXPECT_EQ(mountedDeviceText(floppy).rfind("\\??\\USBSTOR#SFloppy&Ven_&Prod_USB_DISK_2.0&Rev_VOLK#SER1&1#", 0), 0u);
    const st::Identity fixed = usbLetter('H', "SER2", "SER2", 0, st::kDriveFixed, st::kMediaFixed);
    EXPECT_EQ(mountedDeviceText(fixed).rfind("\\??\\USBSTOR#Disk&", 0), 0u);
    // Just the bus differs from the fixed disk above, so the empty text comes from its not being
    // on USB.
    st::Identity sata = fixed;
    sata.busType = st::kBusAta;
    EXPECT_EQ(mountedDeviceText(sata), "");
}

TEST(StorageNames, ADeviceWithoutSerialNumberIsNamedByItsParentIdPrefix) {
    using namespace storage_names;
    // Two devices without serial numbers, alike but for the letter and the last digit of the
    // device id. Their generated prefixes must differ, or both would land on one key.
    const st::Identity a = usbLetter('E', "6&1a2b&0&1", "", 0, st::kDriveRemovable);
    const st::Identity b = usbLetter('F', "6&1a2b&0&2", "", 0, st::kDriveRemovable);
    EXPECT_EQ(usbStorInstance(a), usbParentIdPrefix(a) + "&0");
    // Windows marks an instance id it made up itself, as opposed to a device's serial number, by
    // an ampersand as second character.
    EXPECT_EQ(usbStorInstance(a)[1], '&');
    EXPECT_NE(usbParentIdPrefix(a), usbParentIdPrefix(b));
    EXPECT_NE(storageParentIdPrefix(a), storageParentIdPrefix(b));
    EXPECT_EQ(usbStorInstance(usbLetter('G', "SN9", "SN9", 2, st::kDriveRemovable)), "SN9&2");
    EXPECT_EQ(usbDeviceKey(0x4E58, 0x3200), "Vid_4e58&Pid_3200");
    // Blank, backslash and hash each become an underscore, while the trailing blanks are dropped.
    EXPECT_EQ(keyText("A B\\C#D  "), "A_B_C_D");
}

// Installs a fake backend for each test and removes it afterwards. The storage layer owns the
// backend; the fixture keeps a plain pointer just to fill in letters.
class StorageKeys : public ::testing::Test {
protected:
    StorageKeys() {
        auto installed = std::make_unique<fake::Backend>();
        // Taken before the move, which leaves the unique_ptr empty.
        backend_ = installed.get();
        st::installBackend(std::move(installed));
        installStorageKeys();
    }
    ~StorageKeys() override { st::installBackend(nullptr); }
    void add(const st::Identity& id) { backend_->letter(id.letter).identity = id; }
    // Usable only while this backend is the installed one; tests clear it before they install
    // another.
    fake::Backend* backend_;
};

TEST_F(StorageKeys, TheKeysFollowTheLettersPresentAtEachLook) {
    // E and F are two LUNs of one device and share its serial number; G is a second device without
    // one.
    add(usbLetter('E', "SER1", "SER1", 0, st::kDriveCdRom));
    add(usbLetter('F', "SER1", "SER1", 1, st::kDriveRemovable));
    add(usbLetter('G', "6&77&0&3", "", 0, st::kDriveRemovable));

    auto mounted = store().open(Root::LocalMachine, kMountedDevicesKey);
    ASSERT_TRUE(mounted);
    auto value = store().queryValue(*mounted, "\\DosDevices\\F:");
    ASSERT_TRUE(value);
    EXPECT_EQ(fromUtf16Le(value->data).rfind("\\??\\STORAGE#RemovableMedia#8&", 0), 0u);

    const std::string disks = std::string(kUsbStorKey) + "\\Disk&Ven_&Prod_USB_DISK_2.0&Rev_VOLK";
    auto storage = store().open(Root::LocalMachine, disks);
    ASSERT_TRUE(storage);
    // F as "SER1&1" and G under its generated prefix. E has the same product text but sits under
    // the CdRom key.
    EXPECT_EQ(store().subkeys(*storage).size(), 2u);
    EXPECT_TRUE(store().exists(Root::LocalMachine, std::string(kUsbStorKey) +
                                                       "\\CdRom&Ven_&Prod_USB_DISK_2.0&Rev_VOLK\\SER1&0"));

    const std::string usb = std::string(kUsbKey) + "\\Vid_4e58&Pid_3200";
    auto serialLess = store().open(Root::LocalMachine, usb + "\\6&77&0&3");
    ASSERT_TRUE(serialLess);
    auto prefix = store().queryValue(*serialLess, "ParentIdPrefix");
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->asString().rfind("7&", 0), 0u);
    auto withSerial = store().open(Root::LocalMachine, usb + "\\SER1");
    ASSERT_TRUE(withSerial);
    // The prefix value is written for the device without a serial number only.
    EXPECT_FALSE(store().queryValue(*withSerial, "ParentIdPrefix"));

    backend_ = nullptr;
    st::installBackend(std::make_unique<fake::Backend>());
    // Opening again makes the store rebuild the keys from the new, empty backend. The mounted
    // devices key itself stays, without values.
    mounted = store().open(Root::LocalMachine, kMountedDevicesKey);
    ASSERT_TRUE(mounted);
    EXPECT_TRUE(store().values(*mounted).empty()) << "the drives were pulled";
    EXPECT_FALSE(store().exists(Root::LocalMachine, usb + "\\SER1"));
}

// The disks Windows lists under the disk service: one value per USB disk LUN in letter order,
// CD-ROM and floppy-medium LUNs left out, the count first.
TEST_F(StorageKeys, DiskEnumListsTheUsbDiskLunsByTheirInstancePaths) {
    add(usbLetter('D', "SER1", "SER1", 0, st::kDriveCdRom));
    add(usbLetter('E', "SER1", "SER1", 1, st::kDriveRemovable));
    add(usbLetter('F', "6&77&0&3", "", 0, st::kDriveRemovable));
    add(usbLetter('G', "SER2", "SER2", 0, st::kDriveRemovable, 2));
    add(usbLetter('H', "SER3", "SER3", 0, st::kDriveFixed, st::kMediaFixed));
    st::Identity sata = usbLetter('I', "SATA", "SATA", 0, st::kDriveFixed, st::kMediaFixed);
    sata.busType = st::kBusAta;
    add(sata);

    auto key = store().open(Root::LocalMachine, "System\\CurrentControlSet\\Services\\Disk\\Enum");
    ASSERT_TRUE(key);
    const std::vector<NamedValue> values = store().values(*key);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].name, "Count");
    EXPECT_EQ(values[0].value.type, Type::Dword);
    // The first byte is the lowest one of the dword, enough for a count of 3.
    EXPECT_EQ(values[0].value.data[0], 3);
    const std::string disk = "USBSTOR\\Disk&Ven_&Prod_USB_DISK_2.0&Rev_VOLK\\";
    // In letter order: E with its serial and LUN 1, F with a generated prefix for want of a
    // serial, H with LUN 0.
    const std::string expected[] = {disk + "SER1&1", disk + storage_names::usbParentIdPrefix(usbLetter('F', "6&77&0&3", "", 0, 2)) + "&0",
                                    disk + "SER3&0"};
    // The names run 0, 1, 2 without gaps, although letters in between were left out.
    for (int i = 0; i < 3; ++i) {
        auto value = store().queryValue(*key, std::to_string(i));
        ASSERT_TRUE(value) << i;
        EXPECT_EQ(value->type, Type::String);
        EXPECT_EQ(value->asString(), expected[i]);
    }

    backend_ = nullptr;
    st::installBackend(std::make_unique<fake::Backend>());
    key = store().open(Root::LocalMachine, kDiskEnumKey);
    ASSERT_TRUE(key);
    // With no disks left the key still opens and says 0, and the numbered values are gone.
    EXPECT_EQ(store().queryValue(*key, "Count")->asDword(), 0u);
    EXPECT_FALSE(store().queryValue(*key, "0"));
}

// Each LUN's USB storage key, and a removable disk's volume key, name the LUN's driver key.
TEST_F(StorageKeys, DriverValuesNameTheLunDriverKeys) {
    const st::Identity cd = usbLetter('D', "SER1", "SER1", 0, st::kDriveCdRom);
    const st::Identity removable = usbLetter('E', "SER1", "SER1", 1, st::kDriveRemovable);
    const st::Identity floppy = usbLetter('F', "SER2", "SER2", 0, st::kDriveRemovable, 2);
    for (const st::Identity& id : {cd, removable, floppy}) add(id);
    // Gives "none" for a missing key as well as a missing value, so a failure shows up as a text
    // mismatch and not as access through an empty optional.
    auto driverOf = [](const std::string& path) {
        auto key = store().open(Root::LocalMachine, path);
        auto value = key ? store().queryValue(*key, "Driver") : std::nullopt;
        return value ? value->asString() : std::string("none");
    };
    using namespace storage_names;
    for (const st::Identity& id : {cd, removable, floppy})
        EXPECT_EQ(driverOf(std::string(kUsbStorKey) + "\\" + usbStorDeviceKey(id) + "\\" + usbStorInstance(id)),
                  plat::usb::lunDriverKey(id))
            << id.letter;
    EXPECT_EQ(driverOf(std::string(kRemovableMediaKey) + "\\" + removableMediaInstance(removable)),
              plat::usb::lunDriverKey(removable));
    auto media = store().open(Root::LocalMachine, kRemovableMediaKey);
    ASSERT_TRUE(media);
    EXPECT_EQ(store().subkeys(*media).size(), 1u) << "only the removable disk has a volume there";
    // Both are LUNs of the same device, so the driver key has to depend on more than the device.
    EXPECT_NE(plat::usb::lunDriverKey(cd), plat::usb::lunDriverKey(removable));
    EXPECT_EQ(plat::usb::lunDriverKey(cd).rfind(plat::usb::kCdRomDriveClass, 0), 0u);
}

}  // namespace
