// White space at both ends of parameter texts.
#pragma once

#include <string>
#include <string_view>

std::string_view TrimmedView(std::string_view text);
std::string Trimmed(std::string_view text);
