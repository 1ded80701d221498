// The drives kept in one folder: drive-00 .. drive-(count-1), opened or made factory-new.
// One farm at a time uses a folder (a lock file in it), so two programs never write the same
// drives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/drive.h"

namespace emu {

class Farm {
public:
    // Creates the folder when it is missing. Empty (no drives) when it cannot be used or
    // another farm holds it.
    Farm(const std::string& folder, int count, DriveKind kind = DriveKind::kPlain);
    ~Farm();
    Farm(const Farm&) = delete;
    Farm& operator=(const Farm&) = delete;

    int count() const { return static_cast<int>(drives_.size()); }
    Drive& drive(int index) { return *drives_[index]; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    int lockFd_ = -1;
    std::vector<std::unique_ptr<Drive>> drives_;
};

}  // namespace emu
