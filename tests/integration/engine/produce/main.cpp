// The production program's part of a test that checks drives with the QC program: one
// production Start on the drives of a folder. The QC tests run it before their own Start, since
// one program holds only one of the two builds.
//
//   integration_produce [--domain] <folder> <drive count> <parameter file> [<drives folder>]
//
// --domain: the jobs run the domain sequencer on drives of the domain family. Exit code 0 when the run went to its end and every drive passed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/integration/engine/support/start_run.h"

int main(int argc, char** argv) {
    const bool domain = argc > 1 && std::strcmp(argv[1], "--domain") == 0;
    char** args = argv + (domain ? 1 : 0);
    const int count = argc - (domain ? 1 : 0);
    if (count != 4 && count != 5) {
        std::fprintf(stderr, "usage: %s [--domain] <folder> <drive count> <parameter file> [<drives folder>]\n",
                     argv[0]);
        return 2;
    }
    integration::StartRun run(args[1], std::atoi(args[2]), count == 5 ? args[4] : "", integration::Devices::kEmulator,
                              domain ? integration::Sequencer::kDomain : integration::Sequencer::kFirst);
    const integration::StartOutcome outcome = run.start(args[3]);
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
