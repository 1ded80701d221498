/*
 * Tests the USB host that reads controllers, hubs, ports and descriptors from a sysfs tree, here a
 * fake one built in a temporary place. The fixture lays out one controller with a storage device
 * on port 1 and an external hub on port 3 that has a second storage device behind it. The tests
 * ask for the same devices in two ways, port by port through hub objects and as one device tree,
 * and then feed in short or missing files. String conversion is tested apart, without a tree.
 */
#include "platform/usb/sysfs_host.h"

#include <gtest/gtest.h>

#include "platform/storage/sg/letters.h"
#include "platform/usb/descriptors.h"
#include "platform/usb/driver_keys.h"
#include "tests/support/fake_usb_sysfs.h"

namespace plat::usb {
namespace {

namespace fs = std::filesystem;

// Packs the type into the high byte of the value and the index into the low one, as USB's
// GET_DESCRIPTOR has it: type 3 with index 2 gives 0x0302. The request type keeps its default,
// which one test below replaces.
SetupPacket request(uint8_t type, uint8_t index, uint16_t length, uint16_t language = 0) {
    SetupPacket s;
    s.value = static_cast<uint16_t>(type << 8 | index);
    s.index = language;
    s.length = length;
    return s;
}

// Drops the request header in front of the descriptor. The reply must be at least that long, or
// the range would be invalid.
std::vector<uint8_t> dataOf(const std::vector<uint8_t>& reply) {
    return std::vector<uint8_t>(reply.begin() + kRequestHeaderLength, reply.end());
}

class UsbSysfs : public ::testing::Test {
protected:
    // host_ gets only the path here, before the devices are added in the body, so it must look at
    // the files when asked and not when made. tree_ has to stay declared before host_.
    UsbSysfs() : host_(tree_.devices()) {
        tree_.controller(1, 4);
        // The device has two LUNs: number 0 of SCSI type 5, a CD-ROM, and number 1 of type 0, a
        // disk. The name 1-1 means bus 1, port 1; 1-3.2 below is port 2 of the hub on port 3.
        tree_.massStorage("1-1", "AA0012", {{0, 5, "sr0"}, {1, 0, "sdb"}});
        tree_.hub("1-3", 2);
        tree_.massStorage("1-3.2", "", {{0, 0, "sdc"}}, 7);
    }
    fakeusb::Sysfs tree_;
    SysfsHost host_;
};

TEST_F(UsbSysfs, ControllersAreTheRootHubsThatExist) {
    // Controller n is the root hub usb(n + 1), so 0 finds usb1 and 1 would need usb2, which the
    // tree lacks.
    EXPECT_FALSE(host_.openController(1)) << "no usb2";
    EXPECT_FALSE(host_.openController(kMaxControllers));
    EXPECT_FALSE(host_.openController(-1));
    auto controller = host_.openController(0);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->driverKey(), "xhci_hcd\\0000:00:14.0");
    EXPECT_EQ(controller->rootHubName(), "usb1");
}

TEST_F(UsbSysfs, PortsOfARootHubAndOfAnExternalHub) {
    auto root = host_.openHub("usb1");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->portCount(), 4);
    auto storage = root->connection(1);
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->status, kDeviceConnected);
    EXPECT_FALSE(storage->isHub);
    // Offset 8 of a device descriptor is the low byte of the vendor id.
    EXPECT_EQ(storage->deviceDescriptor[8], 0x3d);
    EXPECT_EQ(root->driverKey(1), "usb\\1-1");
    EXPECT_FALSE(root->externalHubName(1));

    auto empty = root->connection(2);
    ASSERT_TRUE(empty);
    // A free port still gives a connection, with its status saying so; only a port number outside
    // 1 to portCount() gives none.
    EXPECT_EQ(empty->status, kNoDeviceConnected);
    EXPECT_FALSE(root->driverKey(2));
    EXPECT_FALSE(root->descriptorRequest(2, request(kDeviceDescriptor, 0, 18)));
    EXPECT_FALSE(root->connection(5)) << "past maxchild";
    EXPECT_FALSE(root->connection(0));

    ASSERT_TRUE(root->connection(3)->isHub);
    EXPECT_EQ(root->externalHubName(3), "1-3");
    auto external = host_.openHub("1-3");
    ASSERT_TRUE(external);
    EXPECT_EQ(external->portCount(), 2);
    EXPECT_EQ(external->connection(1)->status, kNoDeviceConnected);
    EXPECT_EQ(external->driverKey(2), "usb\\1-3.2");
    EXPECT_FALSE(host_.openHub("1-9"));
    // A hub name is not a path: one that climbs out of the devices folder is refused even though
    // usb1 exists.
    EXPECT_FALSE(host_.openHub("../usb1"));
}

TEST_F(UsbSysfs, DescriptorRequestsAnswerWithTheHeaderAndTheDescriptor) {
    auto hub = host_.openHub("usb1");
    auto device = hub->descriptorRequest(1, request(kDeviceDescriptor, 0, 18));
    ASSERT_TRUE(device);
    ASSERT_EQ(device->size(), kRequestHeaderLength + 18);
    // The header is the port in four bytes followed by the eight-byte setup packet, little-endian.
    // The descriptor type, the high byte of the value, is therefore at 7, and the low byte of the
    // length at 10.
    EXPECT_EQ((*device)[0], 1) << "the port";
    EXPECT_EQ((*device)[4], kGetDescriptorRequestType);
    EXPECT_EQ((*device)[5], kGetDescriptor);
    EXPECT_EQ((*device)[7], kDeviceDescriptor);
    EXPECT_EQ((*device)[10], 18);

    auto head = hub->descriptorRequest(1, request(kConfigurationDescriptor, 0, 9));
    ASSERT_TRUE(head);
    ASSERT_EQ(head->size(), kRequestHeaderLength + 9);
    // The total length is at bytes 2 and 3 of the configuration descriptor, so at 14 and 15 behind
    // the 12-byte header. Asking for 9 bytes first and then for the total is the usual way to read
    // a configuration.
    const uint16_t total = static_cast<uint16_t>((*head)[14] | (*head)[15] << 8);
    // Configuration 9, interface 9 and two endpoints of 7 each: 32 bytes.
    EXPECT_EQ(total, 9 + 9 + 2 * 7);
    auto whole = hub->descriptorRequest(1, request(kConfigurationDescriptor, 0, total));
    ASSERT_EQ(whole->size(), kRequestHeaderLength + total);
    // The interface descriptor follows the 9 bytes of the configuration, and its class is at
    // offset 5; 8 is mass storage.
    EXPECT_EQ(dataOf(*whole)[9 + 5], 8) << "the interface class";
    EXPECT_FALSE(hub->descriptorRequest(1, request(kConfigurationDescriptor, 1, 9)));

    // String 0 is the list of languages: length 4, type 3, then 0x0409 with its low byte first.
    EXPECT_EQ(dataOf(*hub->descriptorRequest(1, request(kStringDescriptor, 0, 255))),
              (std::vector<uint8_t>{4, 3, 0x09, 0x04}));
    // Ten characters of two bytes and the two leading bytes make the length 22.
    const std::vector<uint8_t> product = {22, 3, 'F', 0, 'l', 0, 'a', 0, 's', 0, 'h', 0, ' ', 0,
                                          'D', 0, 'i', 0, 's', 0, 'k', 0};
    EXPECT_EQ(dataOf(*hub->descriptorRequest(1, request(kStringDescriptor, 2, 255, kDefaultLanguage))), product);
    EXPECT_EQ(dataOf(*hub->descriptorRequest(1, request(kStringDescriptor, 5, 255, kDefaultLanguage))),
              stringDescriptorOf("Bulk-Only")) << "the interface's string";
    EXPECT_EQ(dataOf(*hub->descriptorRequest(1, request(kStringDescriptor, 4, 255, kDefaultLanguage))),
              stringDescriptorOf("Mass Storage"));
    // The requested length cuts the reply, as on a real device, even in the middle of a string.
    EXPECT_EQ(dataOf(*hub->descriptorRequest(1, request(kStringDescriptor, 2, 4, kDefaultLanguage))).size(), 4u);
    EXPECT_FALSE(hub->descriptorRequest(1, request(kStringDescriptor, 2, 255, 0x0407))) << "one language only";
    EXPECT_FALSE(hub->descriptorRequest(1, request(kStringDescriptor, 9, 255, kDefaultLanguage)));
    SetupPacket vendor = request(kDeviceDescriptor, 0, 18);
    // 0xC0 marks a vendor request to the device; the same packet with the default type is answered
    // above.
    vendor.requestType = 0xC0;
    EXPECT_FALSE(hub->descriptorRequest(1, vendor));
}

// The descriptors file cut short at every length: the answers hold what the file holds and the
// strings only what whole descriptors name.
TEST_F(UsbSysfs, ATruncatedDescriptorsFileGivesWhatItHolds) {
    // The layout is 18 bytes of device descriptor, 9 of configuration, then interface 0 with its
    // endpoints and interface 1. The device names strings 1 and 2, the interfaces strings 5 and 6.
    const std::vector<uint8_t> full = fakeusb::Sysfs::concat(fakeusb::deviceDescriptor(0, 0x1234, 0x5678, 1, 2, 0),
                                                             fakeusb::configuration({{0, 8, 5}, {1, 3, 6}}));
    const fs::path device = tree_.device("1-4", {}, {{"manufacturer", "M"}, {"product", "P"}});
    fakeusb::Sysfs::write(device / "1-4:1.1/interface", "HID");
    auto hub = host_.openHub("usb1");
    // The hub stays open while the file is rewritten, so each answer must come from a new read of
    // it. Length 0 and the full length are both tried.
    for (std::size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        fakeusb::Sysfs::writeBytes(device / "descriptors", std::vector<uint8_t>(full.begin(), full.begin() + length));
        auto c = hub->connection(4);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->status, kDeviceConnected);
        // Bytes that the file lacks read as zero in the connection's descriptor.
        for (std::size_t i = 0; i < kDeviceDescriptorLength; ++i)
            EXPECT_EQ(c->deviceDescriptor[i], i < length ? full[i] : 0);
        auto config = hub->descriptorRequest(4, request(kConfigurationDescriptor, 0, 0xFFFF));
        // A configuration needs its first two bytes, length and type, behind the 18 of the device
        // descriptor. From there the answer is as long as the file allows: a file of 30 bytes
        // gives 12 of them.
        EXPECT_EQ(config.has_value(), length >= 20);
        if (config) {
            EXPECT_EQ(config->size(), kRequestHeaderLength + length - 18);
        }
        EXPECT_EQ(hub->descriptorRequest(4, request(kStringDescriptor, 2, 255, kDefaultLanguage)).has_value(),
                  length >= 18);
        // String 6 is named in the last byte of the second interface descriptor, which ends at
        // byte 59: 18 + 9 + 9 + 14 for two endpoints + 9.
        const bool secondInterfaceWhole = length >= 18 + 9 + 9 + 14 + 9;
        EXPECT_EQ(hub->descriptorRequest(4, request(kStringDescriptor, 6, 255, kDefaultLanguage)).has_value(),
                  secondInterfaceWhole);
    }
}

TEST_F(UsbSysfs, TheDeviceTreeLeadsFromEachControllerToTheLunDisks) {
    DeviceTree tree = host_.deviceTree();
    // Gives -1 for a key that is not in the tree. Node 0 is the root, so the checks for an index
    // above 0 catch both a missing node and a wrong match on the root.
    auto find = [&](const std::string& key) {
        for (std::size_t i = 0; i < tree.nodes.size(); ++i)
            if (tree.nodes[i].driverKey == key) return static_cast<int>(i);
        return -1;
    };
    const int controller = find("xhci_hcd\\0000:00:14.0");
    ASSERT_GT(controller, 0);
    EXPECT_EQ(tree.nodes[controller].parent, 0);
    const int rootHub = tree.nodes[controller].child;
    EXPECT_EQ(tree.nodes[rootHub].driverKey, "usb\\usb1");
    const int storage = find("usb\\1-1");
    ASSERT_GT(storage, 0);
    EXPECT_EQ(tree.nodes[storage].parent, rootHub);
    EXPECT_EQ(tree.nodes[storage].description, "Flash Disk");
    const int interface = tree.nodes[storage].child;
    EXPECT_EQ(tree.nodes[interface].driverKey, "usb-storage\\1-1:1.0");
    EXPECT_EQ(tree.nodes[interface].description, "Bulk-Only");

    storage::Identity cd;
    cd.deviceId = "AA0012";
    cd.lun = 0;
    cd.driveType = storage::kDriveCdRom;
    const int cdNode = find(lunDriverKey(cd));
    ASSERT_GT(cdNode, 0);
    EXPECT_EQ(tree.nodes[cdNode].classGuid, kCdRomDriveClass);
    EXPECT_EQ(tree.nodes[cdNode].friendlyName, "TRX Flash Disk USB Device");
    // The LUN's node does not hang from the interface directly: its parent is the node of the SCSI
    // device.
    EXPECT_EQ(tree.nodes[tree.nodes[cdNode].parent].driverKey, "sr\\6:0:0:0");
    storage::Identity disk = cd;
    disk.lun = 1;
    disk.driveType = storage::kDriveRemovable;
    const int diskNode = find(lunDriverKey(disk));
    ASSERT_GT(diskNode, 0);
    EXPECT_EQ(tree.nodes[diskNode].classGuid, kDiskDriveClass);
    EXPECT_EQ(tree.nodes[diskNode].description, "Disk drive");

    storage::Identity behindHub;
    // This device has no serial number, so its instance is generated from the port path instead.
    behindHub.deviceId = storage::sg::generatedInstance("1-3.2");
    behindHub.driveType = storage::kDriveRemovable;
    const int far = find(lunDriverKey(behindHub));
    ASSERT_GT(far, 0) << "a device without serial number below the external hub";
    // Climbs by parent until the external hub. Reaching the root, index 0, ends the loop and fails
    // the check below.
    int up = far;
    while (up > 0 && tree.nodes[up].driverKey != "usb\\1-3") up = tree.nodes[up].parent;
    EXPECT_GT(up, 0);
}

TEST(UsbSysfsWithoutBus, NoControllersAndATreeOfTheRootOnly) {
    fakeusb::Sysfs empty;
    SysfsHost host(empty.devices());
    for (int n = 0; n < kMaxControllers; ++n) EXPECT_FALSE(host.openController(n));
    // Even with no bus at all the tree keeps its root node.
    EXPECT_EQ(host.deviceTree().nodes.size(), 1u);
    SysfsHost missing(empty.root() / "none");
    EXPECT_FALSE(missing.openController(0));
}

TEST(StringDescriptors, Utf8BecomesUtf16CutToOneDescriptor) {
    // Characters beyond 16 bits become a surrogate pair, and each byte of a broken sequence
    // becomes its own U+FFFD. The literal with 0xff is split because a following b would be read
    // as another hex digit of the escape.
    struct Case {
        std::string text;
        std::vector<uint16_t> units;
    } cases[] = {
        {"", {}},
        {"A\xc3\xa9", {'A', 0xE9}},
        {"\xe2\x82\xac", {0x20AC}},
        {"\xf0\x9f\x98\x80", {0xD83D, 0xDE00}},
        {"\xff" "b", {0xFFFD, 'b'}},
        {"\xe2\x82", {0xFFFD, 0xFFFD}},
    };
    for (const Case& c : cases) {
        // The expected bytes are the length, type 3 and the units low byte first: the single unit
        // 0x20AC gives 4, 3, 0xAC, 0x20.
        std::vector<uint8_t> expected = {uint8_t(2 + 2 * c.units.size()), 3};
        for (uint16_t u : c.units) expected.insert(expected.end(), {uint8_t(u), uint8_t(u >> 8)});
        EXPECT_EQ(stringDescriptorOf(c.text), expected) << c.text;
    }
    const std::vector<uint8_t> longest = stringDescriptorOf(std::string(300, 'x'));
    // The length is a single byte and units take two, so the longest descriptor is 2 + 2 * 126 =
    // 254 bytes. The other 174 characters are dropped.
    EXPECT_EQ(longest.size(), 254u);
    EXPECT_EQ(longest[0], 254);
}

}  // namespace
}  // namespace plat::usb
