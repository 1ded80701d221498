/*
 * Keeps one map of FATs per thread, by upper-case letter, while the outermost KeptFats lives;
 * nested ones share it.
 */
#include <cctype>
#include <map>

#include "platform/volume/kept_fat.h"
#include "platform/volume/volume.h"

namespace plat::volume {

namespace {

thread_local std::map<char, KeptFat>* kept = nullptr;

char upper(char letter) { return char(std::toupper(static_cast<unsigned char>(letter))); }

}  // namespace

KeptFats::KeptFats() : outermost_(kept == nullptr) {
    if (outermost_) kept = new std::map<char, KeptFat>;
}

KeptFats::~KeptFats() {
    if (!outermost_) return;
    delete kept;
    kept = nullptr;
}

void KeptFats::forget(char letter) {
    if (kept) kept->erase(upper(letter));
}

// A letter seen for the first time gets an empty entry, which FatView::load then fills.
KeptFat* keptFatOf(char letter) { return kept ? &(*kept)[upper(letter)] : nullptr; }

}  // namespace plat::volume
