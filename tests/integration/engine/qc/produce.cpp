/*
 * Spawns the production program with the folder, the drive count and a parameter file name as its
 * arguments, and blocks until it ends.
 */
#include "tests/integration/engine/qc/produce.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace integration {

int Produce(const std::filesystem::path& folder, int drives) {
    const std::string program = TXK_PRODUCE_PROGRAM, where = folder.string(), count = std::to_string(drives);
    const std::string parameters = "production.ini";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(where.c_str()),
                    const_cast<char*>(count.c_str()), const_cast<char*>(parameters.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    // A child killed by a signal has no exit code, so it gives -1 like a failed spawn.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace integration
