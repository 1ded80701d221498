// A parameter file for one test: a fixture with some keys changed or removed, written to a
// private temporary folder.
#pragma once

#include <string>
#include <vector>

std::string FixturePath(const std::string& name);

// A fresh temporary folder for the test program, removed at exit.
const std::string& TempFolder();

// Writes bytes to a file in the temporary folder and returns its path.
std::string WriteTempFile(const std::string& name, const std::string& bytes);

class ParamFile {
public:
    explicit ParamFile(const std::string& fixture);
    // Sets [section] key = value, adding the key (and the section) when missing.
    ParamFile& set(const std::string& section, const std::string& key, const std::string& value);
    // Removes the key's line.
    ParamFile& remove(const std::string& section, const std::string& key);
    // Writes the file and returns its path.
    std::string write() const;

private:
    std::size_t sectionEnd(const std::string& section, bool& found) const;
    long keyLine(const std::string& section, const std::string& key) const;
    std::vector<std::string> lines_;
};
