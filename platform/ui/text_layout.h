// Line breaking of DrawText, shared by every painter.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plat::ui {

// The text without its mnemonic marks: "&x" gives "x", "&&" gives "&".
std::string stripMnemonics(const std::string& s);

// The lines DrawText shows: split at CR LF or LF unless singleLine; with wordBreak each line is
// wrapped at blanks to `width` (a word wider than the width stays whole on its line).
std::vector<std::string> layoutLines(const std::string& s, int width, bool wordBreak, bool singleLine,
                                     const std::function<int(const std::string&)>& measure);

}  // namespace plat::ui
