/*
 * Builds parameter files for tests by editing a fixture as a list of text lines. The constructor
 * loads the lines, set and remove change them in memory, and write puts the result into a new file
 * in the temporary folder, so the fixture itself is never touched. Lines that are not edited keep
 * their text and order. Section and key names are compared without regard to case or surrounding
 * blanks.
 */
#include "param_file.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "tests/support/temp_folder.h"

namespace {

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    // For an all-blank text b is npos, and substr would throw.
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool isHeader(const std::string& line) { return trim(line).starts_with("["); }

}  // namespace

std::string FixturePath(const std::string& name) {
    const char* root = std::getenv("TXK_FIXTURES");
    return std::string(root ? root : "tests/fixtures") + "/params/" + name;
}

// Both statics are made on the first call and shared by later ones; the folder object must live
// on, since its end removes the folder.
const std::string& TempFolder() {
    static const txktest::TempFolder folder;
    static const std::string path = folder.path().string();
    return path;
}

std::string WriteTempFile(const std::string& name, const std::string& bytes) {
    std::string path = TempFolder() + "/" + name;
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

ParamFile::ParamFile(const std::string& fixture) {
    std::ifstream in(FixturePath(fixture));
    for (std::string line; std::getline(in, line);) lines_.push_back(line);
}

// Gives the index of the header that follows the section, or the number of lines when the section
// is the last or is missing; found tells these two apart.
std::size_t ParamFile::sectionEnd(const std::string& section, bool& found) const {
    found = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (!isHeader(lines_[i])) continue;
        if (found) return i;
        found = same(trim(lines_[i]), "[" + section + "]");
    }
    return lines_.size();
}

// Searches only the first section of that name and gives its first line with the key, or -1. Lines
// without an equals sign are passed over.
long ParamFile::keyLine(const std::string& section, const std::string& key) const {
    bool in = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        if (isHeader(line)) {
            if (in) break;
            in = same(trim(line), "[" + section + "]");
        } else if (in && line.find('=') != std::string::npos && same(trim(line.substr(0, line.find('='))), key)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

ParamFile& ParamFile::set(const std::string& section, const std::string& key, const std::string& value) {
    std::string entry = key + "=" + value;
    if (long at = keyLine(section, key); at >= 0) {
        lines_[static_cast<std::size_t>(at)] = entry;
        return *this;
    }
    bool found = false;
    std::size_t end = sectionEnd(section, found);
    if (!found) lines_.push_back("[" + section + "]");
    // For a missing section, end was taken before the header was added. With 10 lines the header
    // lands at index 10 and the entry must go to 11, hence the fresh size.
    lines_.insert(lines_.begin() + static_cast<long>(found ? end : lines_.size()), entry);
    return *this;
}

ParamFile& ParamFile::remove(const std::string& section, const std::string& key) {
    if (long at = keyLine(section, key); at >= 0) lines_.erase(lines_.begin() + at);
    return *this;
}

std::string ParamFile::write() const {
    static std::atomic<int> serial{0};
    std::ostringstream text;
    for (const std::string& line : lines_) text << line << "\n";
    // The running number gives every call its own file, so one test can hold several variants at
    // once.
    return WriteTempFile("params-" + std::to_string(serial++) + ".ini", text.str());
}
