// The drives kept in one folder: drive-00 .. drive-(count-1), opened or made factory-new.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/drive.h"

namespace emu {

class Farm {
public:
    // Creates the folder when it is missing. Empty (no drives) when it cannot be used.
    Farm(const std::string& folder, int count);

    int count() const { return static_cast<int>(drives_.size()); }
    Drive& drive(int index) { return *drives_[index]; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::vector<std::unique_ptr<Drive>> drives_;
};

}  // namespace emu
