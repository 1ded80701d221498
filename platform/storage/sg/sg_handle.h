// An open whole-disk node: SG_IO for commands, O_EXCL for the lock, umount2 for the dismount.
#pragma once

#include <string>
#include <vector>

#include "platform/storage/storage.h"

namespace plat::storage::sg {

class SgHandle : public Handle {
public:
    // The node's device numbers: the whole disk and its partitions.
    SgHandle(int fd, std::string path, std::vector<std::string> devNumbers);
    ~SgHandle() override;
    SgHandle(const SgHandle&) = delete;
    SgHandle& operator=(const SgHandle&) = delete;

    Reply execute(const Command& command) override;
    // A mounted volume cannot be opened exclusively: its file systems are unmounted first,
    // which fails (EBUSY) while files are open on them, as a lock would.
    int lock() override;
    int dismount() override;
    int unlock() override;

private:
    int openExclusive();   // 0 or errno

    int fd_;
    int lockFd_ = -1;
    std::string path_;
    std::vector<std::string> devNumbers_;
};

// Opens /dev/<node> for commands (read-only when the medium is write-protected); nullptr when
// it cannot be opened.
std::unique_ptr<Handle> openNode(const std::string& path, std::vector<std::string> devNumbers);

}  // namespace plat::storage::sg
