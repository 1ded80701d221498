// The USB host-controller and hub enumerator: walks every host controller, its root hub and the
// hubs behind it, reads the descriptors of each connected device, follows a device into the
// device tree to the drive letters that belong to it, and collects one record per USB
// mass-storage device. A trace goes to ".\log.txt" and the debug channel; an optional tree view
// is filled on the way. Nothing in either program runs it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/usb/usb.h"

inline constexpr int kUsbMaxDriverKeys = 10;
inline constexpr int kUsbMaxLetters = 9;
inline constexpr uint8_t kUsbMassStorageClass = 8;

struct TUsbPortRecord {
    TUsbPortRecord() { Reserved2.fill(0xFF); }

    uint8_t Port = 0;
    int32_t DriverKeyCount = 0;
    uint8_t Reserved = 0;
    char DriveLetters[kUsbMaxLetters + 1] = {};
    char16_t Manufacturer[256] = {};
    char16_t Product[256] = {};
    char16_t SerialNumber[256] = {};
    char DriverKeys[kUsbMaxDriverKeys][256] = {};
    int32_t Position = 0;
    std::array<uint8_t, 5> Reserved2{};
    // The last interface descriptor of the configuration (its class at byte 5); none when the
    // configuration had none.
    std::optional<std::array<uint8_t, 9>> Interface;
    std::string HostController;

    // The class of the last interface, or -1.
    int InterfaceClass() const { return Interface ? (*Interface)[5] : -1; }
};

struct TDriveMapEntry {
    char Letters[14] = {};  // the drive letter first; more may be appended
    std::string SerialText;
    std::string InstanceText;
    std::string DriverKey;
};

// Drive letters to device instances and driver keys, from the registry.
class CDriveLetterMap {
public:
    uint8_t LetterSelector = 0;  // 0 maps every letter, else only this one
    TDriveMapEntry Spare;
    std::vector<TDriveMapEntry> Entries;

    // Every letter C to Z (or the selected one) with a "\DosDevices\%c:" value.
    void Build();
    // From "Services\Disk\Enum": one entry per USB disk with its volumes' parent-id prefix, and
    // the letters whose volume has that prefix. Not called by the walk.
    void BuildFromDiskEnum();
    // The "Driver" value of the letter's removable-media volume or of its USB storage LUN; "".
    std::string LookupDriverKey(const std::string& instance, const std::string& device, char letter);
    // 0 floppy media, 15 removable media, 1 any other medium or the drive did not open, 2 the
    // drive did not say.
    int GetMediaKind(char letter);
    // The first entry with exactly this driver key, or -1.
    int FindDriveMapEntry(const std::string& driverKey) const;
};

// A tree view to fill; items are numbers the view gives, 0 the invisible root.
class CUsbTreeView {
public:
    virtual ~CUsbTreeView() = default;
    virtual int InsertItem(int parent, const std::string& text) = 0;  // as the last child
    virtual void Expand(int item) = 0;
};

// One string descriptor read from a device.
struct TUsbStringDescriptor {
    uint8_t Index = 0;
    uint16_t Language = 0;
    std::u16string Text;
};

class CUsbDeviceTree {
public:
    explicit CUsbDeviceTree(plat::usb::Host& host = plat::usb::host());

    void ScanHostControllers();
    // The letters F to Z whose information block has the device signature, each with the
    // serial text of that block.
    void ScanSignatureDrives();

    uint8_t SearchMode = 0;
    CDriveLetterMap DriveMap;
    int32_t HostControllerNumber = 0;
    int32_t Position = 0;
    uint8_t StopFlag = 0;
    std::optional<plat::usb::DeviceTree> Machine;  // the device tree, held for one scan
    std::unique_ptr<TUsbPortRecord> CurrentRecord;
    std::vector<TUsbPortRecord> Records;
    std::vector<TDriveMapEntry> SignatureEntries;
    std::string HostControllerName;
    CUsbTreeView* TreeView = nullptr;
    int32_t TotalDevicesConnected = 0;
    int32_t TotalHubs = 0;

    // The walk; public for tests.
    void EnumerateHostController(plat::usb::Controller& controller, int item);
    void EnumerateHub(const std::string& hubName, int item);
    void WalkHubPorts(int item, plat::usb::Hub& hub, int ports);

    // Device tree: node index or -1; the description or none.
    int FindDevNodeByDriverKey(const std::string& driverKey) const;
    std::optional<std::string> DriverKeyToDeviceDesc(const std::string& driverKey) const;
    void WalkDeviceSubtree(int node, int item, const std::string& searchText);
    std::string DescribeDevNode(int node);
    void ConnectLocalMachine();

private:
    void CollectRecord(const std::optional<std::string>& driverKey, int item);

    plat::usb::Host& host_;
};

// The requests of a walk: each gives nothing when the request fails.
std::optional<std::string> GetHcdDriverKeyName(plat::usb::Controller& controller);
std::optional<std::string> GetRootHubName(plat::usb::Controller& controller);
std::optional<std::string> GetPortDriverKeyName(plat::usb::Hub& hub, int port);
std::optional<std::string> GetExternalHubName(plat::usb::Hub& hub, int port);
// The request header and configuration descriptor 0.
std::optional<std::vector<uint8_t>> GetConfigDescriptor(plat::usb::Hub& hub, int port);
std::optional<TUsbStringDescriptor> ReadStringDescriptor(plat::usb::Hub& hub, int port, uint8_t index,
                                                         uint16_t language);
// The descriptor of index in every language.
std::vector<TUsbStringDescriptor> ReadStringDescriptorSet(plat::usb::Hub& hub, int port, uint8_t index,
                                                          const std::vector<uint16_t>& languages);
// Fills the record's manufacturer, product and serial number; returns every string read.
std::vector<TUsbStringDescriptor> ReadStringDescriptors(plat::usb::Hub& hub, int port,
                                                        const plat::usb::Connection& connection,
                                                        const std::vector<uint8_t>& configuration,
                                                        TUsbPortRecord* record);
// Stores the configuration's last interface descriptor in the record.
void ParseConfigDescriptor(const std::vector<uint8_t>& configuration, TUsbPortRecord& record);

// Appends the message and a line end to ".\log.txt" and sends it to the debug channel.
void WriteLogLine(const std::string& message);
// Texts of the records as UTF-8 (both conversions give the same here).
std::string WideToAnsi(const char16_t* text);
std::string WideToOem(const char16_t* text);
