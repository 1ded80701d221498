// The production Start run by the production build's program (integration_produce), for tests
// whose own program is the QC build or that need several tool processes at once. The including
// test program defines TXK_PRODUCE_PROGRAM as the program's path.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/engine/support/domain_parameters.h"
#include "tests/integration/engine/support/start_run.h"

namespace integration {

// Starts a production Start with folder's "production.ini" on drives (default: folder's
// "drives") whose jobs run the sequencer (the domain sequencer with the settings it takes over
// the file's): the process id, or -1.
inline pid_t StartProducing(const std::filesystem::path& folder, int drives,
                            const std::filesystem::path& drivesFolder = {}, Sequencer sequencer = Sequencer::kFirst,
                            const SettingsOverride& settings = {}) {
    std::vector<std::string> args = {TXK_PRODUCE_PROGRAM};
    if (sequencer == Sequencer::kDomain) args.push_back("--domain");
    if (sequencer == Sequencer::kDomain && settings.aesOn) args.push_back("--aes");
    if (sequencer == Sequencer::kDomain && settings.unconverted) args.push_back("--unconverted");
    args.insert(args.end(), {folder.string(), std::to_string(drives), "production.ini"});
    if (!drivesFolder.empty()) args.push_back(drivesFolder.string());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    return posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? child : -1;
}

// The exit code of a production Start started before; -1 when it did not end normally.
inline int ExitCodeOf(pid_t child) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

inline int Produce(const std::filesystem::path& folder, int drives, Sequencer sequencer = Sequencer::kFirst,
                   const SettingsOverride& settings = {}) {
    return ExitCodeOf(StartProducing(folder, drives, {}, sequencer, settings));
}

}  // namespace integration
