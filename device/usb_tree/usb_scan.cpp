// The walk over host controllers, root hubs, hub ports and external hubs.
#include <cstdio>

#include "device/usb_tree/usb_device_tree.h"
#include "platform/sys/debug.h"

namespace {

std::string Numbered(const char* format, int n) {
    char text[48];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

}  // namespace

CUsbDeviceTree::CUsbDeviceTree(plat::usb::Host& host) : host_(host) {}

// Each scan starts from an empty list of records and a freshly built letter map.
void CUsbDeviceTree::ScanHostControllers() {
    TotalDevicesConnected = 0;
    TotalHubs = 0;
    Records.clear();
    DriveMap.Build();
    plat::debugOut("reg size %d", static_cast<int>(DriveMap.Entries.size()));
    for (int n = 0; n < plat::usb::kMaxControllers; ++n) {
        HostControllerNumber = n;
        const std::string text = Numbered("HCNUM:%d", n);
        HostControllerName = Numbered("HCD%d", n);
        const int item = TreeView ? TreeView->InsertItem(0, HostControllerName) : 0;
        auto controller = host_.openController(n);
        WriteLogLine(text);
        if (!controller) continue;
        WriteLogLine("EnumerateHostController");
        EnumerateHostController(*controller, item);
    }
    Machine.reset();
}

void CUsbDeviceTree::EnumerateHostController(plat::usb::Controller& controller, int item) {
    ConnectLocalMachine();
    auto driverKey = GetHcdDriverKeyName(controller);
    WriteLogLine("in EnumerateHostController");
    if (driverKey) WriteLogLine(*driverKey);
    auto rootHub = GetRootHubName(controller);
    WriteLogLine("RootHubName = " + rootHub.value_or(""));
    if (!rootHub) return;
    WriteLogLine("EnumerateHub");
    EnumerateHub(*rootHub, item);
}

void CUsbDeviceTree::EnumerateHub(const std::string& hubName, int item) {
    WriteLogLine("in the EnumerateHub");
    for (const char* marker : {"1", "2", "3"}) WriteLogLine(marker);
    auto hub = host_.openHub(hubName);
    if (!hub) return;
    auto ports = hub->portCount();
    if (!ports) return;
    for (const char* marker : {"5", "6", "9"}) WriteLogLine(marker);
    WalkHubPorts(item, *hub, *ports);
}

void CUsbDeviceTree::WalkHubPorts(int item, plat::usb::Hub& hub, int ports) {
    using plat::usb::kDeviceConnected;
    using plat::usb::kNoDeviceConnected;
    for (int i = 1; i <= ports; ++i) {
        WriteLogLine(Numbered("enum ports=%d", i));
        auto connection = hub.connection(i);
        if (!connection) continue;
        const bool connected = connection->status == kDeviceConnected;
        if (connected) {
            ++TotalDevicesConnected;
            WriteLogLine(Numbered("TotalDevicesConnected=%d", TotalDevicesConnected));
            if (connection->isHub) {
                ++TotalHubs;
                Position = i * TotalHubs;
                WriteLogLine(Numbered("TotalHubs=%d", TotalHubs));
            }
        }
        std::optional<std::string> driverKey;
        if (connection->status != kNoDeviceConnected) driverKey = GetPortDriverKeyName(hub, i);
        if (connected) {
            if (auto configuration = GetConfigDescriptor(hub, i)) {
                CurrentRecord = std::make_unique<TUsbPortRecord>();
                CurrentRecord->Port = static_cast<uint8_t>(i);
                ParseConfigDescriptor(*configuration, *CurrentRecord);
                ReadStringDescriptors(hub, i, *connection, *configuration, CurrentRecord.get());
            }
        }
        if (connected && !connection->isHub && CurrentRecord) CollectRecord(driverKey, item);
        CurrentRecord.reset();
        auto external = connection->isHub ? GetExternalHubName(hub, i) : std::nullopt;
        if (external) {
            WriteLogLine("external HubName");
            EnumerateHub(*external, item);
        } else {
            plat::debugOut("End port");
        }
    }
}

// Search mode 0 takes every mass-storage device; any other mode only one with a drive letter,
// found through the device tree below the device's node.
void CUsbDeviceTree::CollectRecord(const std::optional<std::string>& driverKey, int item) {
    const bool massStorage = CurrentRecord->InterfaceClass() == kUsbMassStorageClass;
    if (SearchMode == 0) {
        if (!massStorage) return;
        WriteLogLine("Got pi");
        CurrentRecord->Position = Position;
        Records.push_back(*CurrentRecord);
        return;
    }
    if (driverKey) {
        const int node = FindDevNodeByDriverKey(*driverKey);
        if (node >= 0) WalkDeviceSubtree(node, item, *driverKey);
        StopFlag = 0;
    }
    CurrentRecord->HostController = HostControllerName;
    if (massStorage && CurrentRecord->DriveLetters[0] != 0) {
        CurrentRecord->Position = Position;
        Records.push_back(*CurrentRecord);
    }
}

std::optional<std::string> GetHcdDriverKeyName(plat::usb::Controller& controller) { return controller.driverKey(); }

std::optional<std::string> GetRootHubName(plat::usb::Controller& controller) { return controller.rootHubName(); }

std::optional<std::string> GetPortDriverKeyName(plat::usb::Hub& hub, int port) { return hub.driverKey(port); }

std::optional<std::string> GetExternalHubName(plat::usb::Hub& hub, int port) { return hub.externalHubName(port); }
