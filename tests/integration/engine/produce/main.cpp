// One Start on the drives of a folder, by the build the program is linked with: the production
// build's (integration_produce) is the production program's part of a test that checks drives with
// the QC program, since one program holds only one of the two builds; the QC build's
// (integration_check) times the QC side of a chain for the benchmarks.
//
//   integration_produce [--domain [--aes] [--unconverted]] <folder> <drive count> <parameter file> [<drives folder>]
//
// --domain: the jobs run the domain sequencer on drives of the domain family; --aes, --unconverted:
// with AES on, with settings that were not converted, over the file's. Exit code 0 when the run went to its end and every drive passed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/integration/engine/support/domain_parameters.h"
#include "tests/integration/engine/support/start_run.h"

namespace {

// Takes the option off the front of the arguments when it stands there.
bool TakeOption(const char* option, int& argc, char**& argv) {
    if (argc < 2 || std::strcmp(argv[1], option) != 0) return false;
    --argc;
    ++argv;
    argv[0] = argv[-1];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool domain = TakeOption("--domain", argc, argv);
    integration::SettingsOverride settings;
    settings.aesOn = domain && TakeOption("--aes", argc, argv);
    settings.unconverted = domain && TakeOption("--unconverted", argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: %s [--domain [--aes] [--unconverted]] <folder> <drive count> <parameter file> [<drives folder>]\n",
                     argv[0]);
        return 2;
    }
    integration::StartRun run(argv[1], std::atoi(argv[2]), argc == 5 ? argv[4] : "", integration::Devices::kEmulator,
                              domain ? integration::Sequencer::kDomain : integration::Sequencer::kFirst);
    run.afterLoad = [settings] { integration::TakeSettings(settings); };
    const integration::StartOutcome outcome = run.start(argv[3]);
    if (!outcome.stop.empty()) {
        std::fprintf(stderr, "the Start stopped: %s\n", outcome.stop.c_str());
        return 1;
    }
    int failed = 0;
    const integration::PhaseRecord& test = outcome.phases.back();
    for (int slot = 0; slot < 16; ++slot) {
        if (!test.queued[slot] || test.result[slot].back == integration::kGreen) continue;
        std::fprintf(stderr, "slot %d failed: %s\n", slot, test.result[slot].boxText.c_str());
        ++failed;
    }
    return failed == 0 ? 0 : 1;
}
