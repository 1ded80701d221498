// The path texts of the file cipher and the file comparison.
#pragma once

#include <string>

// The text without white space at either end; "" for null.
std::string TrimmedPath(const char* text);
