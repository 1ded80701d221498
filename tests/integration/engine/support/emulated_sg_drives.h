// Emulated drives as the real-drive backend meets them: USB disks in a sysfs tree of a temporary
// folder that follows each drive's plugs and LUNs (a fresh node and device number at every
// plug), device nodes that are plain files, and SG_IO requests carried to the drive, answered
// as the kernel fills them in (SCSI status, sense, residual, host errors, a failed ioctl).
#pragma once

#include <scsi/sg.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/farm.h"
#include "platform/storage/sg/sg_backend.h"
#include "tests/support/temp_folder.h"

namespace integration {

class EmulatedSgDrives {
public:
    // Drive n hangs on USB port "1-<n+1>". The farm must outlive this object.
    explicit EmulatedSgDrives(emu::Farm& farm);
    ~EmulatedSgDrives();
    EmulatedSgDrives(const EmulatedSgDrives&) = delete;
    EmulatedSgDrives& operator=(const EmulatedSgDrives&) = delete;

    // The backend over the tree, told of every plug at once; it must go before this object.
    std::unique_ptr<plat::storage::sg::SgBackend> makeBackend();

    // The host the backend gets: nodes open on the tree's files, the system uses none of the
    // disks, and requests go to carry.
    plat::storage::sg::SgHost host();
    // One SG_IO request of a node opened through host(): 0, or the errno of the ioctl.
    int carry(int fd, sg_io_hdr_t& request);

    const std::filesystem::path& sysBlock() const { return sysBlock_; }
    // The requests carried to the drive so far.
    int carried(int drive);

private:
    struct Node {
        std::string name;  // "sdb"
        unsigned minor = 0;
        int drive = 0;
        uint8_t lun = 0;
        uint64_t plug = 0;
    };

    // Brings the drive's part of the tree up to its plug and LUNs.
    void sync(int drive);
    void addNode(int drive, uint8_t lun, uint64_t plug);
    void removeNode(const Node& node);
    void writeUsbDevice(int drive);
    std::filesystem::path usbDevice(int drive) const;
    plat::storage::sg::OpenedNode open(const std::string& path);

    emu::Farm& farm_;
    txktest::TempFolder root_;
    const std::filesystem::path sysBlock_;
    const std::filesystem::path devFolder_;
    std::mutex lock_;
    std::vector<Node> nodes_;
    std::map<int, Node> opened_;  // by descriptor
    std::map<int, int> carried_;  // by drive
    unsigned nextMinor_ = 0;
    plat::storage::sg::SgBackend* backend_ = nullptr;
};

}  // namespace integration
