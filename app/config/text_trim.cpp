/*
 * Narrows a text to the part between its outer white space; the view form still points into the
 * caller's characters, so those must outlive it.
 */
#include "app/config/text_trim.h"

namespace {
constexpr std::string_view WhiteSpace = " \t\r\n\v\f";
}

std::string_view TrimmedView(std::string_view text) {
    std::size_t first = text.find_first_not_of(WhiteSpace);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(WhiteSpace);
    return text.substr(first, last - first + 1);
}

std::string Trimmed(std::string_view text) { return std::string(TrimmedView(text)); }
