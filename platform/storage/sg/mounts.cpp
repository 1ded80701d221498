/*
 * Reads the kernel's mount table afresh on each query, keeps the entries whose device number was
 * asked for and unmounts them or reports that they exist. Device numbers are compared as text, so
 * callers must pass them in the same major:minor form.
 */
#include "platform/storage/sg/mounts.h"

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace plat::storage::sg {
namespace {

// mountinfo writes blanks, tabs, line breaks and backslashes as three octal digits.
std::string unescaped(const std::string& field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash too near the end to have three digits after it is copied as it stands. The
        // four characters \040 become one blank.
        bool octal = field[i] == '\\' && i + 3 < field.size() &&
                     std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                                 [](char c) { return c >= '0' && c <= '7'; });
        if (!octal) {
            text += field[i];
            continue;
        }
        text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
        i += 3;
    }
    return text;
}

std::vector<Mount> mountsOf(const std::vector<std::string>& devNumbers) {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Mount> mine;
    for (Mount& m : parseMountinfo(text.str()))
        if (std::find(devNumbers.begin(), devNumbers.end(), m.devNumber) != devNumbers.end())
            mine.push_back(std::move(m));
    return mine;
}

}  // namespace

std::vector<Mount> parseMountinfo(const std::string& text) {
    std::vector<Mount> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, devNumber, root, mountPoint;
        // The first five blank-separated fields are enough; a line with fewer is skipped.
        if (fields >> id >> parent >> devNumber >> root >> mountPoint)
            mounts.push_back({devNumber, unescaped(mountPoint)});
    }
    return mounts;
}

int unmountDevices(const std::vector<std::string>& devNumbers) {
    std::vector<Mount> mounts = mountsOf(devNumbers);
    // Later mounts may lie on top of or inside earlier ones, so the list is walked backwards. The
    // first failure ends the walk, and what was unmounted before it stays unmounted.
    for (auto m = mounts.rbegin(); m != mounts.rend(); ++m)
        if (umount2(m->mountPoint.c_str(), 0) != 0) return errno;
    return 0;
}

bool anyMounted(const std::vector<std::string>& devNumbers) { return !mountsOf(devNumbers).empty(); }

}  // namespace plat::storage::sg
