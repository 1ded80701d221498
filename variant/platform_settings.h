// The settings of TXK461MP.conf that the programs read, as --help lists them, and the start-up
// check that refuses a value a program does not know.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

// The usage: the command line and every setting with its variable, values and default.
void PrintUsage(std::ostream& out, const std::string& program);

// Nothing when every setting holds a value the programs know; else what is wrong with the first
// one that does not: the setting, its value and what it accepts.
std::optional<std::string> RefusedSetting();
