/*
 * Lets a SCSI generic backend work on emulated drives by mirroring their plug state into a
 * temporary device tree. A presence change runs sync, which compares the node list with the
 * drive's current plug and LUNs, drops stale nodes and adds new ones, and then has the backend
 * present its letters again. Opening a path of the tree yields a real descriptor that is
 * remembered with its node; carry looks that record up to route a request to the right drive and
 * writes the answer into the request header. One mutex guards the node list, the descriptor map
 * and the request counts.
 */
#include "tests/integration/engine/support/emulated_sg_drives.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace integration {

namespace fs = std::filesystem;
using namespace plat::storage;

namespace {

// A major number of the range kept for local use, so no node of the tree has the number of a
// disk the machine mounts.
constexpr unsigned kMajor = 240;
constexpr uint32_t kPollMs = 50;

// Host answers of the SCSI mid-layer (scsi.h) and the driver's sense flag.
constexpr unsigned short kHostNoConnect = 0x01;
constexpr unsigned short kHostTimeOut = 0x03;
constexpr unsigned short kHostError = 0x07;
constexpr unsigned short kDriverSense = 0x08;

// Creates the missing parent folders, so callers can write the tree in any order; the text ends in
// a newline as sysfs attributes do.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

std::string hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// "sda" .. "sdz", "sdaa" ..
std::string nodeName(unsigned index) {
    // Base 26 without a zero digit, hence the n - 1 in both places: index 25 gives "z", and index
    // 26 starts at n = 27 and gives "aa".
    std::string suffix;
    for (unsigned n = index + 1; n > 0; n = (n - 1) / 26) suffix.insert(suffix.begin(), char('a' + (n - 1) % 26));
    return "sd" + suffix;
}

Command commandOf(const sg_io_hdr_t& request) {
    Command command;
    command.cdb = request.cmdp;
    command.cdbLength = request.cmd_len;
    command.direction = request.dxfer_direction == SG_DXFER_TO_DEV     ? kDataOut
                        : request.dxfer_direction == SG_DXFER_FROM_DEV ? kDataIn
                                                                       : kNoData;
    command.buffer = request.dxferp;
    command.length = command.direction == kNoData ? 0 : request.dxfer_len;
    // Milliseconds rounded up to seconds: 1500 becomes 2, and 1 becomes 1 instead of 0.
    command.timeoutSeconds = (request.timeout + 999) / 1000;
    return command;
}

// What the kernel writes back into a request the device answered, or that the transport lost:
// the ioctl itself succeeds.
void fillIn(sg_io_hdr_t& request, const Reply& reply) {
    request.status = reply.status;
    // The masked status is the SCSI status without its lowest bit, so CHECK CONDITION, 0x02,
    // becomes 0x01.
    request.masked_status = static_cast<unsigned char>((reply.status >> 1) & 0x7F);
    request.sb_len_wr = static_cast<unsigned char>(std::min<uint32_t>(reply.senseLength, request.mx_sb_len));
    if (request.sbp != nullptr) std::memcpy(request.sbp, reply.sense, request.sb_len_wr);
    request.driver_status = request.sb_len_wr > 0 ? kDriverSense : 0;
    // Bytes asked for but not moved: 512 requested and 384 transferred leave 128. The min keeps
    // the unsigned difference from wrapping.
    request.resid = static_cast<int>(request.dxfer_len - std::min(reply.transferred, request.dxfer_len));
    request.info = reply.status != 0 || request.sb_len_wr > 0 ? SG_INFO_CHECK : SG_INFO_OK;
}

}  // namespace

EmulatedSgDrives::EmulatedSgDrives(emu::Farm& farm)
    : farm_(farm), sysBlock_(root_.path() / "block"), devFolder_(root_.path() / "dev") {
    fs::create_directories(sysBlock_);
    fs::create_directories(devFolder_);
    // Drives already plugged in raise no presence change, so their nodes are made here.
    for (int n = 0; n < farm_.count(); ++n) sync(n);
}

EmulatedSgDrives::~EmulatedSgDrives() {
    // The listeners capture this object and the farm outlives it, so they must not stay
    // registered.
    for (int n = 0; n < farm_.count(); ++n) farm_.drive(n).setPresenceListener(nullptr);
}

std::unique_ptr<sg::SgBackend> EmulatedSgDrives::makeBackend() {
    auto backend = std::make_unique<sg::SgBackend>(sysBlock_, devFolder_, kPollMs, host());
    // Ownership goes to the caller; the listeners use this plain pointer, which is why the
    // backend's lifetime matters to them.
    backend_ = backend.get();
    for (int n = 0; n < farm_.count(); ++n)
        farm_.drive(n).setPresenceListener([this](int drive) {
            // The tree is brought up to date before the backend looks at it. sync has released the
            // lock by the time it returns, so the backend can call back into open.
            sync(drive);
            backend_->presentLetters();
        });
    return backend;
}

sg::SgHost EmulatedSgDrives::host() {
    sg::SgHost host;
    host.open = [this](const std::string& path) { return open(path); };
    host.system = [] {
        return sg::SystemFiles{"", "Filename Type Size Used Priority\n", fs::current_path().string()};
    };
    host.carry = [this](int fd, sg_io_hdr_t& request) { return carry(fd, request); };
    return host;
}

fs::path EmulatedSgDrives::usbDevice(int drive) const {
    return root_.path() / "devices/usb1" / ("1-" + std::to_string(drive + 1));
}

void EmulatedSgDrives::sync(int drive) {
    std::lock_guard guard(lock_);
    emu::Drive& d = farm_.drive(drive);
    const uint64_t plug = d.plugId();
    const std::vector<uint8_t> luns = d.presentLuns();
    // A node survives only within the same plug and while its LUN is present; a replug replaces
    // all of the drive's nodes even when the LUNs are the same.
    auto stays = [&](const Node& n) {
        return n.plug == plug && std::find(luns.begin(), luns.end(), n.lun) != luns.end();
    };
    for (const Node& n : nodes_)
        if (n.drive == drive && !stays(n)) removeNode(n);
    // With no surviving node the USB folder is absent or belongs to an earlier plug. When only
    // some LUNs change it is kept, since the surviving nodes link into it.
    const bool newPlug = std::none_of(nodes_.begin(), nodes_.end(), [&](const Node& n) {
        return n.drive == drive && stays(n);
    });
    std::erase_if(nodes_, [&](const Node& n) { return n.drive == drive && !stays(n); });
    if (luns.empty()) {
        fs::remove_all(usbDevice(drive));
        return;
    }
    if (newPlug) writeUsbDevice(drive);
    for (uint8_t lun : luns)
        if (std::none_of(nodes_.begin(), nodes_.end(),
                         [&](const Node& n) { return n.drive == drive && n.lun == lun; }))
            addNode(drive, lun, plug);
}

// Needs at least one present LUN, because it takes the first one's identity; sync returns earlier
// when there is none. Clearing the folder first keeps an old serial from outliving its plug.
void EmulatedSgDrives::writeUsbDevice(int drive) {
    const fs::path usb = usbDevice(drive);
    fs::remove_all(usb);
    const auto id = farm_.drive(drive).identity(farm_.drive(drive).presentLuns().front());
    write(usb / "idVendor", hex4(id->vid));
    write(usb / "idProduct", hex4(id->pid));
    if (!id->serial.empty()) write(usb / "serial", id->serial);
}

void EmulatedSgDrives::addNode(int drive, uint8_t lun, uint64_t plug) {
    const auto id = farm_.drive(drive).identity(lun);
    const std::string host = std::to_string(drive + 1);
    const std::string port = "1-" + host;
    // For drive 0 and LUN 1 this ends in 1-1/1-1:1.0/host1/target1:0:0/1:0:0:1.
    const fs::path scsi = usbDevice(drive) / (port + ":1.0") / ("host" + host) / ("target" + host + ":0:0") /
                          (host + ":0:0:" + std::to_string(lun));
    write(scsi / "vendor", id->vendor);
    write(scsi / "model", id->product);
    write(scsi / "rev", id->revision);
    // SCSI peripheral device types: 5 is a CD-ROM, 0 a direct-access disk.
    write(scsi / "type", id->kind == emu::LunKind::kCdRom ? "5" : "0");
    const Node node{nodeName(nextMinor_), nextMinor_, drive, lun, plug};
    // Numbers are not reused, so a path kept from an earlier plug matches no node in open.
    ++nextMinor_;
    const fs::path block = sysBlock_ / node.name;
    write(block / "dev", std::to_string(kMajor) + ":" + std::to_string(node.minor));
    write(block / "removable", "1");
    fs::create_directory_symlink(scsi, block / "device");
    write(devFolder_ / node.name, "");
    nodes_.push_back(node);
}

void EmulatedSgDrives::removeNode(const Node& node) {
    fs::remove_all(sysBlock_ / node.name);
    fs::remove(devFolder_ / node.name);
}

sg::OpenedNode EmulatedSgDrives::open(const std::string& path) {
    std::lock_guard guard(lock_);
    const std::string name = fs::path(path).filename().string();
    auto node = std::find_if(nodes_.begin(), nodes_.end(), [&](const Node& n) { return n.name == name; });
    if (node == nodes_.end()) return {};
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return {};
    // Assignment replaces the record left by a closed descriptor whose number the system has
    // handed out again.
    opened_[fd] = *node;
    // The file behind the path is a plain one, so the device number is built from the node,
    // matching its "dev" entry.
    return {fd, makedev(kMajor, node->minor)};
}

int EmulatedSgDrives::carry(int fd, sg_io_hdr_t& request) {
    // Copied so that the drive runs the command without the lock; a presence change raised
    // meanwhile needs that lock in sync.
    Node node;
    {
        std::lock_guard guard(lock_);
        auto it = opened_.find(fd);
        if (it == opened_.end()) return ENOTTY;
        node = it->second;
        ++carried_[node.drive];
    }
    emu::Drive& drive = farm_.drive(node.drive);
    // The disk of a node whose drive went away is deleted: the node takes no more requests.
    if (drive.plugId() != node.plug) return ENODEV;
    const Reply reply = drive.execute(node.lun, node.plug, commandOf(request));
    // The three errors with a host status still count as a successful ioctl; other transport
    // errors are returned as its errno.
    switch (reply.transportError) {
        case 0:
            break;
        case kErrorNoDevice:
            request.host_status = kHostNoConnect;
            break;
        case kErrorTimedOut:
            request.host_status = kHostTimeOut;
            break;
        case kErrorIo:
            request.host_status = kHostError;
            break;
        default:
            return reply.transportError;
    }
    fillIn(request, reply);
    return 0;
}

int EmulatedSgDrives::carried(int drive) {
    std::lock_guard guard(lock_);
    // A drive that has had no request gets a zero entry here, so the lookup modifies the map.
    return carried_[drive];
}

}  // namespace integration
