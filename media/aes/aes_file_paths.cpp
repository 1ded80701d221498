/*
 * Strips white space from both ends of a path text; null and all-blank texts both come out empty.
 */
#include "media/aes/aes_file_paths.h"

std::string TrimmedPath(const char* text) {
    if (text == nullptr) return "";
    const std::string s = text;
    const char* blanks = " \t\r\n\v\f";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}
