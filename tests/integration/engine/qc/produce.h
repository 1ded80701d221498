// The production Start that builds the drives a QC test checks, run by the production build's
// program on the same folder.
#pragma once

#include <filesystem>

namespace integration {

// Exit code of the production program; -1 when it could not be run.
int Produce(const std::filesystem::path& folder, int drives);

}  // namespace integration
