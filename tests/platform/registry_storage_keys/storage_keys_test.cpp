#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/storage_keys/storage_keys.h"
#include "tests/device/support/fake_backend.h"

namespace {

using namespace plat::registry;
namespace st = plat::storage;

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
    EXPECT_EQ(mountedDeviceText(cd),
              "\\??\\USBSTOR#CdRom&Ven_&Prod_USB_DISK_2.0&Rev_VOLK#SER1&0#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}");
    const st::Identity disk = usbLetter('F', "SER1", "SER1", 1, st::kDriveRemovable);
    EXPECT_EQ(mountedDeviceText(disk), "\\??\\STORAGE#RemovableMedia#" + storageParentIdPrefix(disk) +
                                           "&RM#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}");
    const st::Identity floppy = usbLetter('G', "SER1", "SER1", 1, st::kDriveRemovable, 2);
    EXPECT_EQ(mountedDeviceText(floppy).rfind("\\??\\USBSTOR#SFloppy&Ven_&Prod_USB_DISK_2.0&Rev_VOLK#SER1&1#", 0), 0u);
    const st::Identity fixed = usbLetter('H', "SER2", "SER2", 0, st::kDriveFixed, st::kMediaFixed);
    EXPECT_EQ(mountedDeviceText(fixed).rfind("\\??\\USBSTOR#Disk&", 0), 0u);
    st::Identity sata = fixed;
    sata.busType = st::kBusAta;
    EXPECT_EQ(mountedDeviceText(sata), "");
}

TEST(StorageNames, ADeviceWithoutSerialNumberIsNamedByItsParentIdPrefix) {
    using namespace storage_names;
    const st::Identity a = usbLetter('E', "6&1a2b&0&1", "", 0, st::kDriveRemovable);
    const st::Identity b = usbLetter('F', "6&1a2b&0&2", "", 0, st::kDriveRemovable);
    EXPECT_EQ(usbStorInstance(a), usbParentIdPrefix(a) + "&0");
    EXPECT_EQ(usbStorInstance(a)[1], '&');
    EXPECT_NE(usbParentIdPrefix(a), usbParentIdPrefix(b));
    EXPECT_NE(storageParentIdPrefix(a), storageParentIdPrefix(b));
    EXPECT_EQ(usbStorInstance(usbLetter('G', "SN9", "SN9", 2, st::kDriveRemovable)), "SN9&2");
    EXPECT_EQ(usbDeviceKey(0x4E58, 0x3200), "Vid_4e58&Pid_3200");
    EXPECT_EQ(keyText("A B\\C#D  "), "A_B_C_D");
}

class StorageKeys : public ::testing::Test {
protected:
    StorageKeys() {
        auto installed = std::make_unique<fake::Backend>();
        backend_ = installed.get();
        st::installBackend(std::move(installed));
        installStorageKeys();
    }
    ~StorageKeys() override { st::installBackend(nullptr); }
    void add(const st::Identity& id) { backend_->letter(id.letter).identity = id; }
    fake::Backend* backend_;
};

TEST_F(StorageKeys, TheKeysFollowTheLettersPresentAtEachLook) {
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
    EXPECT_FALSE(store().queryValue(*withSerial, "ParentIdPrefix"));

    backend_ = nullptr;
    st::installBackend(std::make_unique<fake::Backend>());
    mounted = store().open(Root::LocalMachine, kMountedDevicesKey);
    ASSERT_TRUE(mounted);
    EXPECT_TRUE(store().values(*mounted).empty()) << "the drives were pulled";
    EXPECT_FALSE(store().exists(Root::LocalMachine, usb + "\\SER1"));
}

}  // namespace
