/*
 * Builds a fake sysfs bus with a hub, several storage devices and a few awkward ones, runs the
 * controller scan over it and compares what comes out. The scan goes from controller to root hub
 * to port, and into an external hub as soon as it meets one. Its results show in four places: the
 * records, the tree view, the log file and the debug channel. SearchMode decides whether a device
 * is collected by its interface class alone or by the drive letters found for it. The expected
 * counts and positions all follow from the one bus layout in SetUp, so a change there shifts them
 * in several tests.
 */
#include <algorithm>

#include "tests/device/usb_tree/usb_tree_fixture.h"

namespace usbtest {
namespace {

// Controller 0 (usb1) with five ports and controller 2 (usb3) with one empty port:
//   1-1     mass storage, serial AA0012: LUN 0 CD-ROM (D), LUN 1 removable disk (E)
//   1-2     nothing
//   1-3     hub: 1-3.1 nothing, 1-3.2 mass storage without serial (F), 1-3.3 truncated descriptors
//   1-4     mass storage interface first, then a HID interface
//   1-5     a HID interface, then mass storage, no LUN
class UsbWalk : public UsbTree {
protected:
    void SetUp() override {
        // Comes first: the base installs the backend that letter() fills in below.
        UsbTree::SetUp();
        sysfs_.controller(1, 5);
        // Bus numbers start at 1 and controller numbers at 0, so usb3 is controller 2 and
        // controller 1 stays missing.
        sysfs_.controller(3, 1, "0000:00:1d.0");
        sysfs_.massStorage("1-1", "AA0012", {{0, 5, "sr0"}, {1, 0, "sdb"}});
        sysfs_.hub("1-3", 3);
        sysfs_.massStorage("1-3.2", "", {{0, 0, "sdc"}}, 7);
        // The first byte promises 18 bytes but only 12 are given. The device still counts as
        // connected, yet it must not produce a record.
        sysfs_.device("1-3.3", {18, 1, 0, 2, 0, 0, 0, 64, 0x3d, 0x1e, 0x25, 0x60});
        using fakeusb::Sysfs;
        sysfs_.device("1-4", Sysfs::concat(fakeusb::deviceDescriptor(0, 1, 2, 1, 2, 0),
                                            fakeusb::configuration({{0, 8, 0}, {1, 3, 0}})),
                      {{"manufacturer", "Multi"}, {"product", "Storage then HID"}});
        sysfs_.device("1-5", Sysfs::concat(fakeusb::deviceDescriptor(0, 1, 3, 1, 2, 0),
                                            fakeusb::configuration({{0, 3, 0}, {1, 8, 0}})),
                      {{"manufacturer", "Multi"}, {"product", "HID then storage"}});
        // D and E share port path and serial number and differ in the LUN, which makes them two
        // letters of one device. F has no serial number and is tied to its port path.
        letter('D', "1-1", "AA0012", 0, true);
        letter('E', "1-1", "AA0012", 1, false);
        letter('F', "1-3.2", "", 0, false);
    }
    // Mode and view steer the scan and so are set before it starts. A null view scans without a
    // tree display.
    CUsbDeviceTree Scan(uint8_t mode, CUsbTreeView* view = nullptr) {
        CUsbDeviceTree tree(host_);
        tree.SearchMode = mode;
        tree.TreeView = view;
        tree.ScanHostControllers();
        return tree;
    }
};

// The six devices are 1-1, the hub 1-3, 1-3.2, 1-3.3, 1-4 and 1-5; hubs count as devices too. Only
// 1-1, 1-3.2 and 1-5 end with a storage interface and get a record.
TEST_F(UsbWalk, SearchModeZeroCollectsEveryMassStorageDeviceByItsLastInterface) {
    CUsbDeviceTree tree = Scan(0);
    EXPECT_EQ(tree.TotalDevicesConnected, 6);
    EXPECT_EQ(tree.TotalHubs, 1);
    ASSERT_EQ(tree.Records.size(), 3u);

    const TUsbPortRecord& first = tree.Records[0];
    EXPECT_EQ(first.Port, 1);
    EXPECT_EQ(first.Position, 0) << "no hub counted yet";
    EXPECT_EQ(Text(first.Manufacturer), "TRX");
    EXPECT_EQ(Text(first.Product), "Flash Disk");
    EXPECT_EQ(Text(first.SerialNumber), "AA0012");
    EXPECT_EQ(first.InterfaceClass(), 8);
    EXPECT_STREQ(first.DriveLetters, "") << "letters are looked up in the other mode only";
    EXPECT_EQ(first.HostController, "");
    EXPECT_EQ(first.Reserved2[0], 0xFF);

    const TUsbPortRecord& behindHub = tree.Records[1];
    EXPECT_EQ(behindHub.Port, 2);
    EXPECT_EQ(behindHub.Position, 3) << "port 3 x one hub";
    EXPECT_EQ(Text(behindHub.SerialNumber), "");

    EXPECT_EQ(tree.Records[2].Port, 5) << "1-5 ends with its storage interface; 1-4 with HID";
    EXPECT_EQ(Text(tree.Records[2].Product), "HID then storage");
    // Device 1-5 sits on the root hub, not behind 1-3, but keeps the 3 set when that hub was met:
    // the position is not reset when the walk comes back up.
    EXPECT_EQ(tree.Records[2].Position, 3);
}

// Here a record needs at least one letter. That drops 1-5, which has a storage interface but no
// LUN, and leaves 1-1 with two letters and 1-3.2 with one.
TEST_F(UsbWalk, OtherSearchModesFollowTheDeviceTreeToTheLetters) {
    RecordingView view;
    CUsbDeviceTree tree = Scan(1, &view);
    ASSERT_EQ(tree.Records.size(), 2u) << "1-5 has no letter";
    const TUsbPortRecord& first = tree.Records[0];
    EXPECT_STREQ(first.DriveLetters, "DE");
    ASSERT_EQ(first.DriverKeyCount, 2);
    st::Identity cd = *backend_->identity('D'), disk = *backend_->identity('E');
    // The driver keys stand in the same order as the letters, one per LUN: the CD-ROM D first,
    // then the disk E.
    EXPECT_STREQ(first.DriverKeys[0], plat::usb::lunDriverKey(cd).c_str());
    EXPECT_STREQ(first.DriverKeys[1], plat::usb::lunDriverKey(disk).c_str());
    EXPECT_EQ(first.HostController, "HCD0");
    EXPECT_STREQ(tree.Records[1].DriveLetters, "F");
    EXPECT_EQ(tree.Records[1].Position, 3);
    EXPECT_EQ(tree.StopFlag, 0);
    EXPECT_FALSE(tree.Machine) << "the device tree is released when the scan ends";

    ASSERT_GE(view.items.size(), 16u);
    EXPECT_EQ(view.items[0], (std::pair<int, std::string>{0, "HCD0"}));
    // Item 1 is HCD0, the first one inserted, and rfind with position 0 is a test for the prefix.
    // The three matches belong to D, E and F.
    const auto described = std::count_if(view.items.begin(), view.items.end(), [](const auto& i) {
        return i.first == 1 && i.second.rfind("TRX Flash Disk USB Device-{4d36e96", 0) == 0;
    });
    EXPECT_EQ(described, 3) << "the three LUN disks, under the controller's item";
    EXPECT_TRUE(std::all_of(view.expanded.begin(), view.expanded.end(), [](int i) { return i == 1; }));
    // Top-level items have parent 0. There is one for each of the 16 controller numbers tried,
    // though only two controllers exist.
    EXPECT_EQ(std::count_if(view.items.begin(), view.items.end(), [](const auto& i) { return i.first == 0; }), 16);
}

TEST_F(UsbWalk, TheLogTracesEachControllerHubAndPort) {
    Scan(0);
    const std::vector<std::string> log = logLines();
    // Port 1 holds a device and logs the count and "Got pi"; port 2 is empty and logs just its
    // number; port 3 is the hub, which raises both counts and starts a nested EnumerateHub before
    // port 4 is reached.
    const std::vector<std::string> opening = {
        "HCNUM:0", "EnumerateHostController", "in EnumerateHostController", "xhci_hcd\\0000:00:14.0",
        "RootHubName = usb1", "EnumerateHub", "in the EnumerateHub", "1", "2", "3", "5", "6", "9",
        "enum ports=1", "TotalDevicesConnected=1", "Got pi", "enum ports=2", "enum ports=3",
        "TotalDevicesConnected=2", "TotalHubs=1", "external HubName", "in the EnumerateHub"};
    ASSERT_GE(log.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + opening.size()), opening);
    // Gives the index of the first line with this text, or the size of the log if there is none.
    auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_EQ(at("HCNUM:2") - at("HCNUM:1"), 1) << "no usb2: nothing between its line and the next";
    // Three lines on from its number, after the two EnumerateHostController lines, comes the
    // controller's name.
    EXPECT_EQ(log[at("HCNUM:2") + 3], "xhci_hcd\\0000:00:1d.0");
    EXPECT_EQ(log.back(), "HCNUM:15");

    std::vector<std::string> debug = debugLines();
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.front(), "reg size 3");
    // This line and the "End port" lines go to the debug channel alone, so they are taken out
    // before the two are compared.
    debug.erase(debug.begin());
    const auto endPorts = std::count(debug.begin(), debug.end(), "End port");
    EXPECT_EQ(endPorts, 5 + 3 + 1 - 1) << "every port but the one with the hub";
    debug.erase(std::remove(debug.begin(), debug.end(), "End port"), debug.end());
    EXPECT_EQ(debug, log) << "every log line goes to the debug channel too";
}

// Wraps the real host and notes each driver key request as hub:port. The ports of hub 1-3 appear
// between usb1:3 and usb1:4 because the walk goes down at once. The empty ports usb1:2, 1-3:1 and
// usb3:1 must be absent.
TEST_F(UsbWalk, APortWithoutDeviceGetsNoDriverKeyRequest) {
    class Counting : public plat::usb::Host {
    public:
        explicit Counting(plat::usb::Host& inner) : inner_(inner) {}
        std::unique_ptr<plat::usb::Controller> openController(int n) override { return inner_.openController(n); }
        std::unique_ptr<plat::usb::Hub> openHub(const std::string& name) override {
            // Passes every call on and records only driverKey. It writes through a reference into
            // the list of Counting, so the host has to outlive the hubs it opens.
            class Hub : public plat::usb::Hub {
            public:
                Hub(std::unique_ptr<plat::usb::Hub> h, std::string n, std::vector<std::string>& asked)
                    : h_(std::move(h)), name_(std::move(n)), asked_(asked) {}
                std::optional<int> portCount() override { return h_->portCount(); }
                std::optional<plat::usb::Connection> connection(int p) override { return h_->connection(p); }
                std::optional<std::string> driverKey(int p) override {
                    asked_.push_back(name_ + ":" + std::to_string(p));
                    return h_->driverKey(p);
                }
                std::optional<std::string> externalHubName(int p) override { return h_->externalHubName(p); }
                std::optional<std::vector<uint8_t>> descriptorRequest(int p, const plat::usb::SetupPacket& s) override {
                    return h_->descriptorRequest(p, s);
                }

            private:
                std::unique_ptr<plat::usb::Hub> h_;
                std::string name_;
                std::vector<std::string>& asked_;
            };
            auto h = inner_.openHub(name);
            // A hub that fails to open stays null, so the scan sees the same failure as with the
            // inner host.
            return h ? std::make_unique<Hub>(std::move(h), name, asked) : nullptr;
        }
        plat::usb::DeviceTree deviceTree() override { return inner_.deviceTree(); }
        std::vector<std::string> asked;

    private:
        plat::usb::Host& inner_;
    } counting(host_);
    CUsbDeviceTree tree(counting);
    tree.ScanHostControllers();
    EXPECT_EQ(counting.asked, (std::vector<std::string>{"usb1:1", "usb1:3", "1-3:2", "1-3:3", "usb1:4", "usb1:5"}));
}

// Uses the plain UsbTree fixture, whose sysfs has no controller. Each number from 0 to 15 is still
// tried and logged, but nothing follows it.
TEST_F(UsbTree, WithoutAUsbBusTheScanLogsSixteenControllerNumbersAndFindsNothing) {
    CUsbDeviceTree tree(host_);
    tree.ScanHostControllers();
    EXPECT_TRUE(tree.Records.empty());
    std::vector<std::string> expected;
    for (int n = 0; n < 16; ++n) expected.push_back("HCNUM:" + std::to_string(n));
    EXPECT_EQ(logLines(), expected);
}

}  // namespace
}  // namespace usbtest
