// The storage seam: drive letters, their identity, handles that carry one SCSI command each,
// volume lock / dismount / unlock and device-change events. One backend is selected per process:
// real USB drives through SG_IO (sg/) or the drives of the controller emulator (emu/).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat::storage {

constexpr uint32_t kMaxCdbLength = 16;
constexpr uint32_t kMaxTransfer = 65536;
constexpr uint32_t kSenseLength = 24;
constexpr int kLetterCount = 26;       // 'A' .. 'Z', bit 0 of a letter mask is 'A'

// Data direction of a command, as the system passes it: 0 to the device, 1 from it, 2 none.
constexpr int kDataOut = 0;
constexpr int kDataIn = 1;
constexpr int kNoData = 2;

// What GetDriveType answers for a letter.
enum DriveType : uint32_t {
    kDriveUnknown = 0,
    kDriveNoRootDir = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCdRom = 5,
    kDriveRamDisk = 6,
};

// The media type a drive-geometry query answers (1-10 and 13+ are the floppy formats).
enum MediaType : uint32_t {
    kMediaUnknown = 0,
    kMediaRemovable = 11,
    kMediaFixed = 12,
};

// The bus type of the storage property query; the system accepts only USB.
enum BusType : uint8_t {
    kBusUnknown = 0,
    kBusScsi = 1,
    kBusAtapi = 2,
    kBusAta = 3,
    kBusUsb = 7,
};

// SCSI peripheral device types of the storage property query.
constexpr uint8_t kPeripheralDisk = 0x00;
constexpr uint8_t kPeripheralCdRom = 0x05;

// Common positive transport codes (Linux errno values; any other positive value may come too).
constexpr int kErrorInvalid = 22;      // EINVAL: refused argument (CDB length, size, direction)
constexpr int kErrorIo = 5;            // EIO: the request did not complete
constexpr int kErrorNoDevice = 19;     // ENODEV: the drive is gone
constexpr int kErrorTimedOut = 110;    // ETIMEDOUT
constexpr int kErrorBusy = 16;         // EBUSY: the volume is locked by another handle
constexpr int kErrorNotLocked = 158;   // the volume is not locked by this handle

// Who a drive letter (or a physical drive) is. All letters of one USB device share deviceId.
// The registry providers build "SYSTEM\MountedDevices", "Enum\USBSTOR" and "Enum\USB\Vid_&Pid_"
// from these fields, so the discovery code finds devices as it would on Windows.
struct Identity {
    char letter = 0;              // 'A'..'Z'; 0 for a physical drive without a letter
    int physicalDrive = -1;       // the number of "\\.\PHYSICALDRIVE%d"; -1 when none
    std::string deviceId;         // USB device instance: the serial text, or a generated
                                  // instance such as "5&2f3c1a0&0&1" when the device has none
    std::string serial;           // USB serial-number text; empty when the device has none
    uint8_t lun = 0;              // SCSI logical unit of this letter on its device
    uint32_t driveType = kDriveUnknown;
    uint32_t mediaType = kMediaUnknown;
    uint8_t busType = kBusUnknown;
    uint8_t peripheralType = kPeripheralDisk;
    uint16_t vid = 0;             // USB vendor id
    uint16_t pid = 0;             // USB product id
    std::string vendor;           // INQUIRY vendor text, 8 characters, blanks kept
    std::string product;          // INQUIRY product text, 16 characters
    std::string revision;         // INQUIRY revision text, 4 characters
};

// One SCSI command. buffer may be null only when length is 0.
struct Command {
    const uint8_t* cdb = nullptr;
    uint32_t cdbLength = 0;       // 1 .. 16
    int direction = kNoData;      // kDataOut, kDataIn or kNoData
    void* buffer = nullptr;
    uint32_t length = 0;          // at most kMaxTransfer
    uint32_t timeoutSeconds = 10;
};

// The answer to one command. transportError 0 means the command reached the device and
// completed; status and sense then hold the device's answer. A positive transportError means
// it did not (refused argument, drive gone, time-out); status and sense are then meaningless.
struct Reply {
    int transportError = 0;
    uint8_t status = 0;                  // SCSI status: 0 GOOD, 2 CHECK CONDITION, 8 BUSY
    uint8_t sense[kSenseLength] = {};
    uint32_t senseLength = 0;            // valid bytes of sense (0 when no sense data)
    uint32_t transferred = 0;            // bytes moved to or from buffer
};

// An open drive. Closing is the destructor; it also releases a lock this handle holds.
// A handle is used by one thread at a time; different handles may be used at once.
class Handle {
public:
    virtual ~Handle() = default;
    // Sends one command and waits for its answer (or its time-out). For direction kDataIn the
    // bytes of buffer beyond those the device sent are left as the caller put them.
    virtual Reply execute(const Command& command) = 0;
    // Volume control of the letter this handle was opened on: 0 or a positive error code.
    // Lock is exclusive: it fails with kErrorBusy while another handle holds it.
    virtual int lock() = 0;
    virtual int dismount() = 0;
    virtual int unlock() = 0;
};

// Letters appear or vanish; letters is a mask like presentLetters().
struct DeviceChange {
    enum Kind { kArrival, kRemoval };
    Kind kind = kArrival;
    uint32_t letters = 0;
};
using ChangeListener = std::function<void(const DeviceChange&)>;

class Backend;

// Keeps a listener subscribed while it lives.
class Subscription {
public:
    Subscription() = default;
    Subscription(Backend* backend, int id) : backend_(backend), id_(id) {}
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();
    void reset();

private:
    Backend* backend_ = nullptr;
    int id_ = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // GetLogicalDrives: bit n set when letter 'A' + n is present.
    virtual uint32_t presentLetters() = 0;
    virtual std::optional<Identity> identity(char letter) = 0;
    virtual std::optional<Identity> physicalIdentity(int driveNumber) = 0;
    // nullptr when there is no such letter or drive (the system's open failure).
    virtual std::unique_ptr<Handle> openLetter(char letter) = 0;
    virtual std::unique_ptr<Handle> openPhysical(int driveNumber) = 0;
    // The name of the node behind a letter (what QueryDosDevice answers on Windows), such as
    // "/dev/sdb"; nullopt when the letter is absent or the backend names no nodes.
    virtual std::optional<std::string> nodeName(char letter) {
        (void)letter;
        return std::nullopt;
    }

    // Device-change events. The backend calls listeners on whichever thread noticed the change;
    // once the Subscription is gone no call is running or will come.
    [[nodiscard]] Subscription subscribe(ChangeListener listener);

protected:
    void publish(const DeviceChange& change);

private:
    friend class Subscription;
    void unsubscribe(int id);

    std::recursive_mutex listenersLock_;
    std::vector<std::pair<int, ChangeListener>> listeners_;
    int nextId_ = 1;
};

// The backend of the process: the one installed last, or a backend without drives.
// Install before the threads that use it start.
Backend& backend();
void installBackend(std::unique_ptr<Backend> replacement);

// The platform setting Devices: "sg" or "emulator:<folder>:<count>" (count 0 .. 32; the folder
// may itself hold ':', the count follows the last one), optionally followed by ":domain" for
// factory-new drives of the domain family.
constexpr int kMaxEmulatedDrives = 32;
struct DevicesSetting {
    enum Kind { kSg, kEmulator };
    Kind kind = kSg;
    std::string folder;
    int count = 0;
    bool domain = false;
};
std::optional<DevicesSetting> parseDevicesSetting(const std::string& text);

// The backend for real drives, defined in plat_storage_sg.
std::unique_ptr<Backend> makeSgBackend();

// Letter helpers.
// Backends take letters in either case.
constexpr char upperLetter(char letter) {
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}
constexpr bool isLetter(char letter) {
    return upperLetter(letter) >= 'A' && upperLetter(letter) <= 'Z';
}
constexpr uint32_t letterBit(char letter) { return 1u << (upperLetter(letter) - 'A'); }

}  // namespace plat::storage
