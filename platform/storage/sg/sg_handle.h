// An open whole-disk node: SG_IO for commands, O_EXCL for the lock, umount2 for the dismount.
#pragma once

#include <scsi/sg.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

namespace plat::storage::sg {

// A node opened for commands: its descriptor (-1 when it did not open) and the device number
// the descriptor has.
struct OpenedNode {
    int fd = -1;
    dev_t rdev = 0;
};
using NodeOpener = std::function<OpenedNode(const std::string& path)>;

// Opens /dev/<node> read-write (read-only when the medium is write-protected).
OpenedNode openDeviceNode(const std::string& path);

// Carries one SG_IO request on an open node, which the kernel fills in: 0, or the errno of a
// request the ioctl refused.
using RequestCarrier = std::function<int(int fd, sg_io_hdr_t& request)>;

// The SG_IO ioctl.
int sendRequest(int fd, sg_io_hdr_t& request);

// "major:minor", as sysfs writes a device number.
std::string devNumberText(dev_t rdev);

class SgHandle : public Handle {
public:
    // The node's device numbers: the whole disk and its partitions. systemUse answers whether the
    // running system uses the disk now: such a disk is neither locked nor unmounted. Commands go
    // through carry.
    SgHandle(int fd, std::string path, std::vector<std::string> devNumbers, std::function<bool()> systemUse,
             RequestCarrier carry = sendRequest);
    ~SgHandle() override;
    SgHandle(const SgHandle&) = delete;
    SgHandle& operator=(const SgHandle&) = delete;

    Reply execute(const Command& command) override;
    // A mounted volume cannot be opened exclusively: its file systems are unmounted first,
    // which fails (EBUSY) while files are open on them, as a lock would. A disk the system uses
    // fails both with EPERM.
    int lock() override;
    int dismount() override;
    int unlock() override;

private:
    int openExclusive();   // 0 or errno

    int fd_;
    int lockFd_ = -1;
    std::string path_;
    std::vector<std::string> devNumbers_;
    std::function<bool()> systemUse_;
    RequestCarrier carry_;
};

}  // namespace plat::storage::sg
