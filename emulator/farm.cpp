#include "emulator/farm.h"

#include <filesystem>

namespace emu {

Farm::Farm(const std::string& folder, int count) : folder_(folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (int i = 0; i < count; ++i) {
        auto drive = Drive::open(folder, i);
        if (!drive) {
            drives_.clear();
            return;
        }
        drives_.push_back(std::move(drive));
    }
}

}  // namespace emu
