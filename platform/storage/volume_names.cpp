/*
 * Answers questions about the volume on a drive letter from what the installed backend reports. A
 * text of the right length goes through presentLetter, which checks its form and that the letter
 * is there now. Nothing is cached, so an answer follows the drives of the moment.
 */
#include "platform/storage/volume_names.h"

#include <cstdio>

#include "platform/storage/storage.h"

namespace plat::storage {
namespace {

uint64_t fnv1a64(const std::string& text, uint64_t h) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The letter of "X:" followed by rest, when that letter is present.
std::optional<char> presentLetter(const std::string& text, const std::string& rest) {
    // Only the start of the text is compared, so callers that want an exact form check the length
    // first. The letter test must precede letterBit, whose shift needs 'A' to 'Z'.
    if (text.size() < 2 || !isLetter(text[0]) || text[1] != ':' || text.compare(2, rest.size(), rest) != 0)
        return std::nullopt;
    const char letter = upperLetter(text[0]);
    if ((backend().presentLetters() & letterBit(letter)) == 0) return std::nullopt;
    return letter;
}

}  // namespace

std::optional<std::string> volumeNameForMountPoint(const std::string& mountPoint) {
    auto letter = mountPoint.size() == 3 ? presentLetter(mountPoint, "\\") : std::nullopt;
    auto id = letter ? backend().identity(*letter) : std::nullopt;
    if (!id) return std::nullopt;
    // Letters of one device share deviceId; the LUN tells them apart.
    const std::string key = id->deviceId + "&" + std::to_string(id->lun);
    const uint64_t a = fnv1a64(key, 14695981039346656037ull);
    // A second pass that starts from a gives 64 more bits. a fills the first three groups, b the
    // last two: 0x1122334455667788 in a prints as 11223344-5566-7788.
    const uint64_t b = fnv1a64(key, a);
    char name[64];
    std::snprintf(name, sizeof name, "\\\\?\\Volume{%08x-%04x-%04x-%04x-%012llx}\\", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>(a >> 16) & 0xFFFF, static_cast<unsigned>(a) & 0xFFFF,
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return name;
}

std::optional<std::string> volumePathName(const std::string& path) {
    // A bare "X:" passes, but longer text needs the backslash, so "C:dir" is refused.
    auto letter = presentLetter(path, path.size() > 2 ? "\\" : "");
    if (!letter) return std::nullopt;
    return std::string(1, *letter) + ":\\";
}

std::optional<std::string> deviceName(const std::string& drive) {
    auto letter = drive.size() == 2 ? presentLetter(drive, "") : std::nullopt;
    return letter ? backend().nodeName(*letter) : std::nullopt;
}

}  // namespace plat::storage
