// Sixteen drives built once by a production Start of the production build; every case of a QC
// test then runs on a copy of its own, so a case that changes or breaks its drives leaves the
// others' untouched.
#pragma once

#include <filesystem>
#include <functional>

#include "tests/integration/engine/support/start_run.h"
#include "tests/support/temp_folder.h"

namespace integration {

namespace fs = std::filesystem;

// Changes to the sample parameter files, made before production and before each copy.
using ParameterChange = std::function<void(const fs::path& folder)>;

class ProducedDrives {
public:
    ProducedDrives(int drives, ParameterChange change, Sequencer sequencer = Sequencer::kFirst);

    // The production Start's exit code: 0 when every drive was built.
    int exitCode() const { return exitCode_; }
    // Makes folder a working folder for one QC Start: the sample files with the same changes and
    // a copy of the built drives in its "drives".
    void copyInto(const fs::path& folder) const;

private:
    txktest::TempFolder built_;
    ParameterChange change_;
    int exitCode_;
};

// Copies every file of from into to (created), keeping the holes of sparse files: each drive's
// flash is a 1 GB file of which production wrote a few megabytes.
void CopySparseFiles(const fs::path& from, const fs::path& to);

}  // namespace integration
